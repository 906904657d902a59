#pragma once

#include <string>

class TiXmlDocument;

// Reads fileName through the file system and parses it into document; 0, or -1 when the file
// cannot be read, nests elements deeper than 256 (which would overflow the parser's stack), or
// is not XML (the console then says "Unable to parse <name>! Make sure it is valid XML!").
// Model definitions and character files are both read this way.
int LoadXmlFile(const std::string& fileName, TiXmlDocument& document);
