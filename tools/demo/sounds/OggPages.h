#pragma once

#include <cstdint>
#include <string>

// The pages of an Ogg stream. libsndfile gives each stream it writes a serial number drawn from
// the clock, so two runs over the same samples differ in those four bytes of every page (and in
// the page checksums that cover them); setting one serial makes the file the same every run.
namespace sfx {

// Sets the serial number of every page of the Ogg stream in bytes and recomputes each page's
// checksum. False, with bytes unchanged, when bytes is not a whole run of Ogg pages.
bool SetOggSerial(std::string& bytes, std::uint32_t serial);

} // namespace sfx
