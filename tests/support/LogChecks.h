#pragma once

#include <string>

namespace test {

// What is wrong with the end of a run's log: "" when it names every shut-down step in order
// after the point `after` (a text the log holds), else the first step missing or out of order.
std::string ShutDownInOrder(const std::string& log, const std::string& after = "");

} // namespace test
