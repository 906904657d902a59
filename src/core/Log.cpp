#include "core/Log.h"

#include "core/Console.h"
#include "core/Version.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <iostream>
#include <streambuf>

namespace {

// Collects what is written to std::cout into lines, and logs each as a plain message.
class CDebugLineBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (traits_type::to_char_type(c) == '\n') {
            const std::string line = std::move(m_line);
            m_line.clear();
            CLog::Get().Message(line);
        } else {
            m_line += traits_type::to_char_type(c);
        }
        return c;
    }

private:
    std::string m_line;
};

std::streambuf* s_consoleBuffer = nullptr;

// The console side of the log: the C stream itself, so that the echo keeps its place among the
// lines scripts print, and stays on the console when std::cout is taken for the log; through the
// console, so that the in-game console shows it too.
void Echo(std::string_view text)
{
    CConsole::Get().Write(text);
}

} // namespace

CLog& CLog::Get()
{
    // Never destroyed: resources freed at process exit may still log.
    static CLog* log = new CLog;
    return *log;
}

int CLog::Open()
{
    if (m_file.is_open())
        m_file.close();
    m_file.clear();
    m_file.open("log.html", std::ios::out | std::ios::trunc);
    m_file << "<html><head><title>VELMAR Log File</title>" << std::endl;
    m_file << "<style type=\"text/css\">body {font-family: sans-serif; font-size:11}" << std::endl;
    m_file << "</style></head>" << std::endl;
    m_file << "<body><h1>" << "Velmar Log" << "</h1>" << "<p>" << std::endl;
    m_file << "Version: " << kEngineVersion << "<p>" << std::endl;
    m_echo = true;
    return 0;
}

int CLog::Close()
{
    if (m_file.is_open())
        m_file.close();
    return 0;
}

void CLog::ChangeIndent(int delta)
{
    m_indent = std::clamp(m_indent + delta, 0, kMaxIndent);
    if (delta == 1)
        m_file << std::endl << "<blockquote>" << std::endl;
    else if (delta == -1)
        m_file << std::endl << "</blockquote>" << std::endl;
}

std::string CLog::EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void CLog::Write(ELevel level, std::string_view text, bool consoleTabs)
{
    // In quiet mode the console keeps only what an author must see.
    const bool echo = m_echo && (!m_quiet || level == ELevel::Error || level == ELevel::Warning);
    if (echo && consoleTabs)
        Echo(std::string(static_cast<size_t>(m_indent), '\t'));

    // Messages carry names and text from data files and scripts: never let them
    // turn into markup in a page that people open in a browser.
    std::string safe = EscapeHtml(text);
    // A script error's traceback spans lines: kept as lines in the page too.
    for (std::size_t at = 0; (at = safe.find_first_of("\n\t", at)) != std::string::npos;) {
        const char* replacement = safe[at] == '\n' ? "<br>\n" : "&nbsp;&nbsp;&nbsp;&nbsp;";
        safe.replace(at, 1, replacement);
        at += std::char_traits<char>::length(replacement);
    }
    switch (level) {
    case ELevel::Plain:
        m_file << safe << " <br>" << std::endl;
        break;
    case ELevel::Error:
        m_file << "<font color=\"red\"><b>ERROR:</b> " << safe << " </font><br>" << std::endl;
        break;
    case ELevel::Warning:
        m_file << "<font color=\"green\"><b>WARNING:</b> " << safe << " </font><br>" << std::endl;
        break;
    case ELevel::Info:
        m_file << "<font color=\"blue\">" << safe << " </font><br>" << std::endl;
        break;
    }

    if (echo) {
        if (level == ELevel::Error)
            Echo("ERROR: ");
        else if (level == ELevel::Warning)
            Echo("WARNING: ");
        Echo(text);
        Echo("\n");
    }
}

void CLog::Message(std::string_view text, int delta) { Write(ELevel::Plain, text, true); ChangeIndent(delta); }
void CLog::Error(std::string_view text, int delta) { Write(ELevel::Error, text, true); ChangeIndent(delta); }
void CLog::Warning(std::string_view text, int delta) { Write(ELevel::Warning, Placed(text), true); ChangeIndent(delta); }
void CLog::Info(std::string_view text, int delta) { Write(ELevel::Info, text, true); ChangeIndent(delta); }

void CLog::IndentMessage(int delta, std::string_view text) { ChangeIndent(delta); Write(ELevel::Plain, text, true); }
void CLog::IndentError(int delta, std::string_view text) { ChangeIndent(delta); Write(ELevel::Error, text, false); }
void CLog::IndentWarning(int delta, std::string_view text) { ChangeIndent(delta); Write(ELevel::Warning, Placed(text), true); }
void CLog::IndentInfo(int delta, std::string_view text) { ChangeIndent(delta); Write(ELevel::Info, text, true); }

void CLog::Break()
{
    m_file << "<br>" << std::endl;
    if (m_echo && !m_quiet)
        Echo("\n");
}

void CLog::SetQuiet(bool quiet)
{
    if (quiet == m_quiet)
        return;
    m_quiet = quiet;
    // Never destroyed: std::cout may be written to until the very end of the process.
    static CDebugLineBuffer* debugLines = new CDebugLineBuffer;
    if (quiet) {
        std::cout.flush();
        s_consoleBuffer = std::cout.rdbuf(debugLines);
    } else {
        std::cout.rdbuf(s_consoleBuffer);
    }
}

std::string CLog::Placed(std::string_view text) const
{
    std::string place = m_place ? m_place(m_placeData) : std::string();
    if (place.empty())
        return std::string(text);
    return place + ": " + std::string(text);
}

CLog::CPlaceScope::CPlaceScope(PlaceFunction place, void* data)
{
    CLog& log = CLog::Get();
    m_outerPlace = log.m_place;
    m_outerData = log.m_placeData;
    log.m_place = place;
    log.m_placeData = data;
}

CLog::CPlaceScope::~CPlaceScope()
{
    CLog& log = CLog::Get();
    log.m_place = m_outerPlace;
    log.m_placeData = m_outerData;
}
