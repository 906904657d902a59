#pragma once

// What every fuzz target shares: a private working folder, a quiet console, the
// input cut into the files a loader reads, and checks that stop the run.
//
// A target defines LLVMFuzzerTestOneInput (and, where it needs the engine,
// LLVMFuzzerInitialize calling fuzz::Start). Linked with libFuzzer it fuzzes;
// linked with ReplayMain.cpp it replays saved inputs, as the test suite does.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// What a target needs started before its first input.
enum class EStart
{
    Files,  // a private working folder and the virtual file system on it
    Engine, // all that, plus every subsystem as the game starts them (no window)
    Window, // the engine with a small GL window open (needs an X display)
};

// Makes a fresh folder (in memory where the machine has /dev/shm) the working directory,
// quiets the engine's console unless VELMAR_FUZZ_VERBOSE is set, and starts what is asked.
// Call once, from LLVMFuzzerInitialize with its arguments; later calls do nothing.
// The loaders read names relative to the working directory, so the folder change is what lets
// each input's files be found; the command line is rewritten first so that the folders and
// files named on it (corpus folders, inputs, -artifact_prefix and the like) still mean what
// they meant where the program was started, and crash files land there too.
void Start(int* argc, char*** argv, EStart what);

// Writes bytes to path (relative to the working folder), making parent folders.
void WriteFile(const std::string& path, std::string_view bytes);
// Removes path and everything inside it, if it exists.
void Remove(const std::string& path);

// The input cut at every occurrence of separator, so that one input can carry several files
// (a mesh and its material library, say); always at least one piece, the last may be empty.
std::vector<std::string_view> Split(std::string_view input, std::string_view separator, std::size_t maxPieces);

// Reads small numbers off the front of an input, then hands out the rest; past the end it
// gives zeros, so every input decides every choice.
class CByteReader
{
public:
    CByteReader(const std::uint8_t* data, std::size_t size) : m_at(data), m_end(data + size) {}

    std::uint8_t Byte();
    std::uint32_t U32();
    // A number in 0 .. count - 1 (count > 0).
    std::uint32_t Below(std::uint32_t count) { return U32() % count; }
    bool Empty() const { return m_at >= m_end; }
    // Up to n bytes; fewer at the end.
    std::string_view Take(std::size_t n);
    std::string_view Rest() { return Take(static_cast<std::size_t>(m_end - m_at)); }

private:
    const std::uint8_t* m_at;
    const std::uint8_t* m_end;
};

// Writes the rest of the input under one of names, picked by the reader's next number (the
// name tells the reader under test what kind of file it is), and removes the other names so
// that nothing lingers from earlier inputs. Answers the name written.
std::string WriteRestUnderChosenName(CByteReader& reader, std::initializer_list<const char*> names);

// Stops the process with the message when condition is false: a broken promise of the code
// under test, which the fuzzer then saves as a crash like any other.
#define FUZZ_CHECK(condition, message)                                                                                 \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::fuzz::Fail(__FILE__, __LINE__, #condition, message);                                                     \
    } while (0)

[[noreturn]] void Fail(const char* file, int line, const char* condition, const std::string& message);

// Where TouchAll leaves its sum, so that the reads cannot be left out.
inline volatile unsigned char g_touched = 0;

// Touches every byte of count elements at data, so that an array shorter than its
// announced length is caught by AddressSanitizer (or at least read) here and not later.
template <class T>
void TouchAll(const T* data, std::size_t count)
{
    const auto* bytes = reinterpret_cast<const volatile unsigned char*>(data);
    unsigned char sum = 0;
    for (std::size_t i = 0; i < count * sizeof(T); ++i)
        sum = static_cast<unsigned char>(sum + bytes[i]);
    g_touched = sum;
}

} // namespace fuzz
