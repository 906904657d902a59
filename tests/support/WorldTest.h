#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class CObject;

namespace test {

// The whole engine started in a temporary folder holding the default font, with
// every script function registered, and a clock the test sets: frames run at
// the times a test chooses. Shut down in order at the end.
class CWorldTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs code as a chunk; "" when it ran, else the error text.
    std::string Run(const std::string& code);
    // Evaluates an expression; its value as Lua's tostring sees it, or "error: ...".
    std::string Eval(const std::string& expression);
    // The object behind the script global name, or null.
    CObject* Global(const std::string& name);
    // Makes the global name a handle of object.
    void SetGlobal(const std::string& name, CObject* object);

    // Sets the engine clock to ms (milliseconds).
    static void SetClock(std::uint32_t ms);
    // Runs one whole engine frame with the clock at ms; what RunFrame returned.
    int Frame(std::uint32_t ms);

private:
    CTempDir m_dir;
};

// Copies the engine's default font into data/ of the working directory.
void CopyDefaultFont();

} // namespace test
