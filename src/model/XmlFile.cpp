#include "model/XmlFile.h"

#include "vfs/FileSystem.h"

#include <tinyxml.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

// TinyXML parses and frees nested elements recursively: a file nested deeply enough would
// overflow the stack, so such a file is refused before parsing. The scan only follows tags
// (skipping quoted attribute values, comments and other markup) to find the deepest nesting.
constexpr int kMaxNesting = 256;

int DeepestNesting(const std::string& text)
{
    int depth = 0, deepest = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<')
            continue;
        if (text.compare(i, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", i + 4);
            i = end == std::string::npos ? text.size() : end + 2;
            continue;
        }
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        const bool markup = i + 1 < text.size() && (text[i + 1] == '!' || text[i + 1] == '?');
        char quote = 0;
        std::size_t j = i + 1;
        for (; j < text.size(); ++j) {
            const char c = text[j];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        const bool selfClosing = j < text.size() && text[j - 1] == '/';
        if (closing)
            depth = depth > 0 ? depth - 1 : 0;
        else if (!markup && !selfClosing)
            deepest = std::max(deepest, ++depth);
        i = j;
    }
    return deepest;
}

} // namespace

int LoadXmlFile(const std::string& fileName, TiXmlDocument& document)
{
    std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(fileName);
    if (!file)
        return -1;
    std::string text;
    if (file->ReadAll(text) != 0)
        return -1;
    file.reset();
    if (DeepestNesting(text) > kMaxNesting) {
        std::cout << fileName << ": elements nested deeper than " << kMaxNesting << "; refused" << std::endl;
        return -1;
    }
    document.Parse(text.c_str());
    if (document.Error()) {
        std::cout << "Unable to parse " << fileName << "! Make sure it is valid XML!" << std::endl;
        return -1;
    }
    return 0;
}
