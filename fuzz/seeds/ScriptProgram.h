#pragma once

// Programs for the script fuzz target, written step by step with the target's own tables
// (ScriptSteps.h), so that a seed reads as the calls it makes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace seeds {

// One argument of a call, as the bytes the target reads for it.
struct SScriptArgument
{
    std::string bytes;
};

SScriptArgument Nil();
SScriptArgument Boolean(bool value);
// value must be one of the target's numbers (NaN among them); anything else throws std::invalid_argument.
SScriptArgument Number(double value);
// text must be one of the target's names; anything else throws std::invalid_argument.
SScriptArgument Name(std::string_view text);
// The global function of that name; name must be one of the target's names.
SScriptArgument Function(std::string_view name);
// A table {x, y, z} of three of the target's numbers.
SScriptArgument Vector(double x, double y, double z);
// 64 KiB of text holding every byte value.
SScriptArgument LongText();
// A small whole number, 0 to 255.
SScriptArgument Byte(std::uint8_t value);

// A program of calls, frames and garbage collections, in the order they are added.
class CScriptProgram
{
public:
    // Adds a call of function (one of the target's function names; anything else throws
    // std::invalid_argument) and answers the argument that names its answer in later calls.
    // The target keeps only answers that are not nil, each in the next slot: a call that
    // answers nil (a function that answers nothing, or a call that raises an error) must be
    // added with CallAnsweringNil, or the slots of later answers are not where this counts them.
    SScriptArgument Call(std::string_view function, std::initializer_list<SScriptArgument> arguments = {});
    // Adds a call whose answer is nil, so that it takes no slot.
    void CallAnsweringNil(std::string_view function, std::initializer_list<SScriptArgument> arguments = {});
    // Adds a frame of the engine after the clock moves on by milliseconds (below the target's limit).
    void Frame(std::uint32_t milliseconds);
    // Adds a full garbage collection of the script state.
    void Collect();

    // The program's bytes so far.
    const std::string& Bytes() const { return m_bytes; }

private:
    void AddCall(std::string_view function, std::initializer_list<SScriptArgument> arguments);

    std::string m_bytes;
    std::uint32_t m_kept = 0;
};

} // namespace seeds
