/*
 * Turns calls, frame steps and collections into the byte string the script target reads. Each
 * argument builder returns a four-byte kind tag, followed by the payload that kind has: table
 * indices, a single byte or nothing. CScriptProgram appends whole steps to m_bytes in the order
 * they are added, and Call numbers the kept answers so that later calls can name them. A value
 * that its table lacks is refused with an exception before a byte of the step is added.
 */
#include "ScriptProgram.h"

#include "ScriptSteps.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace seeds {

namespace {

using namespace fuzz::script;

// The target reads every number big-endian, in four bytes.
std::string U32(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string Kind(EArgument kind)
{
    return U32(std::uint32_t(kind));
}

std::uint32_t NumberIndex(double value)
{
    // NaN is unequal even to itself, so without the second test it could not be found. 0.0 and
    // -0.0 compare equal, and the first match wins.
    const auto* found = std::find_if(std::begin(kNumbers), std::end(kNumbers), [&](double number) {
        return number == value || (std::isnan(number) && std::isnan(value));
    });
    if (found == std::end(kNumbers))
        throw std::invalid_argument("the script target has no number " + std::to_string(value));
    return std::uint32_t(found - std::begin(kNumbers));
}

} // namespace

SScriptArgument Nil()
{
    return {Kind(EArgument::Nil)};
}

SScriptArgument Boolean(bool value)
{
    return {Kind(EArgument::Boolean) + char(value ? 1 : 0)};
}

SScriptArgument Number(double value)
{
    return {Kind(EArgument::Number) + U32(NumberIndex(value))};
}

SScriptArgument Name(std::string_view text)
{
    const auto* found = std::find(std::begin(kNames), std::end(kNames), text);
    if (found == std::end(kNames))
        throw std::invalid_argument("the script target has no name \"" + std::string(text) + "\"");
    return {Kind(EArgument::Name) + U32(std::uint32_t(found - std::begin(kNames)))};
}

SScriptArgument Function(std::string_view name)
{
    // Name does the look-up and the throwing; cutting off its tag leaves the index bytes to put
    // behind the Function tag.
    return {Kind(EArgument::Function) + Name(name).bytes.substr(Kind(EArgument::Name).size())};
}

SScriptArgument Vector(double x, double y, double z)
{
    return {Kind(EArgument::Vector) + U32(NumberIndex(x)) + U32(NumberIndex(y)) + U32(NumberIndex(z))};
}

SScriptArgument LongText()
{
    return {Kind(EArgument::LongText)};
}

SScriptArgument Byte(std::uint8_t value)
{
    return {Kind(EArgument::Byte) + char(value)};
}

SScriptArgument CScriptProgram::Call(std::string_view function, std::initializer_list<SScriptArgument> arguments)
{
    AddCall(function, arguments);
    // Slots wrap: after kKept counted calls slot 0 is given out again, with the same bytes as the
    // first call's argument. AddCall comes first, so a refused call takes no slot.
    return {Kind(EArgument::Kept) + U32(m_kept++ % kKept)};
}

void CScriptProgram::CallAnsweringNil(std::string_view function, std::initializer_list<SScriptArgument> arguments)
{
    AddCall(function, arguments);
}

void CScriptProgram::AddCall(std::string_view function, std::initializer_list<SScriptArgument> arguments)
{
    const auto* found = std::find(kFunctions.begin(), kFunctions.end(), function);
    if (found == kFunctions.end())
        throw std::invalid_argument("the script target has no function " + std::string(function));
    if (arguments.size() > kMaxArguments)
        throw std::invalid_argument(std::string(function) + ": more arguments than the target passes");
    m_bytes += char(0); // any byte below kFrameStep
    // The count precedes the arguments, whose lengths differ by kind.
    m_bytes += U32(std::uint32_t(found - kFunctions.begin())) + U32(std::uint32_t(arguments.size()));
    for (const SScriptArgument& argument : arguments)
        m_bytes += argument.bytes;
}

void CScriptProgram::Frame(std::uint32_t milliseconds)
{
    if (milliseconds >= kFrameMilliseconds)
        throw std::invalid_argument("a frame step of " + std::to_string(milliseconds) + " ms is past the target's");
    m_bytes += char(kFrameStep);
    m_bytes += U32(milliseconds);
}

void CScriptProgram::Collect()
{
    m_bytes += char(kCollectStep);
}

} // namespace seeds
