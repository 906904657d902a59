#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace test {

// A program's output so far, shared between the thread that runs it (RunProcess's onOutput sets
// it) and the thread that plays while it runs.
class CSharedOutput
{
public:
    void Set(const std::string& all)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = all;
    }
    // A copy of the output as it stands.
    std::string Get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    // Reads the output every 50 ms until found(output) is true, for up to 5 s; whether it was.
    bool WaitUntil(const std::function<bool(const std::string&)>& found)
    {
        for (int i = 0; i < 100; ++i) {
            if (found(Get()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Waits up to 5 s for text to show; whether it did.
    bool WaitFor(const std::string& text)
    {
        return WaitUntil([&](const std::string& output) { return output.find(text) != std::string::npos; });
    }

private:
    std::mutex m_mutex;
    std::string m_text;
};

} // namespace test
