// The XML reader that model definitions and character files go through.
//
// Input: the text of the file.
//
// Checked by the sanitizers alone: the parser recurses once per nesting level, so a file nested
// deeper than the reader's check admits overflows the stack.

#include "FuzzSupport.h"

#include "model/XmlFile.h"

#include <tinyxml.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::WriteFile("file.xml", {reinterpret_cast<const char*>(data), size});
    TiXmlDocument document;
    if (LoadXmlFile("file.xml", document) != 0)
        return 0;
    // Walk the tree as the readers do, to the bottom.
    int depth = 0;
    for (const TiXmlNode* node = document.FirstChild(); node;) {
        if (node->FirstChild()) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        while (node && !node->NextSibling()) {
            node = node->Parent();
            --depth;
            if (node == &document)
                node = nullptr;
        }
        if (node)
            node = node->NextSibling();
    }
    return 0;
}
