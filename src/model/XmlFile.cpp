#include "model/XmlFile.h"

#include "vfs/FileSystem.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

// TinyXML parses and frees nested elements recursively: a file nested deeply enough would
// overflow the stack, so such a file is refused before parsing. The scan reads the markup the
// way TinyXML does (comments to "-->", CDATA to "]]>", other "<!" and "<?" markup to the first
// ">" -- quotes only count inside the attribute values of "<?xml" and of elements), so no
// construct can hide elements from it; where the two would part, TinyXML stops with an error.
constexpr int kMaxNesting = 256;
constexpr std::size_t kParserPadding = 8;

bool StartsWith(const std::string& text, std::size_t at, const char* prefix, bool ignoreCase = false)
{
    for (std::size_t k = 0; prefix[k] != 0; ++k) {
        if (at + k >= text.size())
            return false;
        const char c = text[at + k];
        const char want = prefix[k];
        if (c != want && !(ignoreCase && std::tolower(static_cast<unsigned char>(c)) == want))
            return false;
    }
    return true;
}

// The position just past the first terminator at or after from, or the end of the text.
std::size_t PastTerminator(const std::string& text, std::size_t from, const char* terminator)
{
    const std::size_t at = text.find(terminator, from);
    return at == std::string::npos ? text.size() : at + std::strlen(terminator);
}

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Past a quoted value starting at its quote, or the end of the text when it never closes.
std::size_t PastQuoted(const std::string& text, std::size_t quote)
{
    const std::size_t end = text.find(text[quote], quote + 1);
    return end == std::string::npos ? text.size() : end + 1;
}

// Past an "<?xml" declaration: only its version, encoding and standalone values are quoted.
std::size_t PastDeclaration(const std::string& text, std::size_t at)
{
    std::size_t i = at + 5;
    while (i < text.size()) {
        if (text[i] == '>')
            return i + 1;
        if (IsWhite(text[i])) {
            ++i;
            continue;
        }
        if (StartsWith(text, i, "version") || StartsWith(text, i, "encoding") || StartsWith(text, i, "standalone")) {
            const std::size_t quote = text.find_first_of("\"'>", i);
            if (quote == std::string::npos)
                return text.size();
            i = text[quote] == '>' ? quote : PastQuoted(text, quote);
            continue;
        }
        while (i < text.size() && text[i] != '>' && !IsWhite(text[i]))
            ++i;
    }
    return text.size();
}

// Past an element's start tag; selfClosing tells whether it ended with "/>".
std::size_t PastStartTag(const std::string& text, std::size_t at, bool& selfClosing)
{
    selfClosing = false;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = PastQuoted(text, i) - 1;
        } else if (c == '>') {
            selfClosing = text[i - 1] == '/';
            return i + 1;
        }
    }
    return text.size();
}

// TinyXML takes every byte from 127 up for a letter, so names may start with any of them.
bool StartsName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 127 || std::isalpha(byte) || c == '_';
}

int DeepestNesting(const std::string& text)
{
    int depth = 0, deepest = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (StartsWith(text, i, "<?xml", true)) {
            i = PastDeclaration(text, i);
        } else if (StartsWith(text, i, "<!--")) {
            i = PastTerminator(text, i + 4, "-->");
        } else if (StartsWith(text, i, "<![CDATA[")) {
            i = PastTerminator(text, i + 9, "]]>");
        } else if (StartsWith(text, i, "</")) {
            depth = depth > 0 ? depth - 1 : 0;
            i = PastTerminator(text, i + 2, ">");
        } else if (i + 1 < text.size() && StartsName(text[i + 1])) {
            bool selfClosing = false;
            i = PastStartTag(text, i, selfClosing);
            if (!selfClosing)
                deepest = std::max(deepest, ++depth);
        } else {
            i = PastTerminator(text, i + 1, ">"); // "<!DOCTYPE ...>", "<?other ...>" and the like
        }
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
        std::cout << fileName << ": elements nested deeper than " << kMaxNesting << "; refused" << '\n';
        return -1;
    }
    // TinyXML steps over a UTF-8 character whole, by the length its first byte announces, without
    // looking for the end of the text: a file ending in (or holding a zero byte after) the first
    // byte of a longer character sent it reading past the end. Zero bytes after the text stop it
    // wherever such a step lands, as the longest is four bytes.
    text.append(kParserPadding, '\0');
    document.Parse(text.c_str());
    if (document.Error()) {
        std::cout << "Unable to parse " << fileName << "! Make sure it is valid XML!" << '\n';
        return -1;
    }
    return 0;
}
