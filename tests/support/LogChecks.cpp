/*
 * Checks that a log names the shut-down steps in a fixed order by searching for each from where
 * the one before it was found.
 */
#include "support/LogChecks.h"

namespace test {

std::string ShutDownInOrder(const std::string& log, const std::string& after)
{
    // An empty after is found at 0, so the search then covers the whole log.
    std::size_t at = log.find(after);
    if (at == std::string::npos)
        return "the log never says \"" + after + "\"";
    for (const char* step : {"Shutting down the sound", "Shutting down the terrain", "Shutting down the renderer",
                             "Shutting down the collision space", "Shutting down the physics world",
                             "Shutting down the script host", "Shutting down the file system", "Closing the log"}) {
        const std::size_t next = log.find(step, at);
        if (next == std::string::npos)
            return std::string("\"") + step + "\" is missing, or comes before the step it follows";
        at = next;
    }
    return "";
}

} // namespace test
