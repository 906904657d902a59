#pragma once

#include <fstream>
#include <string>
#include <string_view>

// The engine's diagnostic channel: "log.html" in the working directory, coloured
// by level and indented with block quotes, echoed as plain text to standard
// output with tab indentation. Never throws; a file that cannot be created only
// loses the file side.
class CLog
{
public:
    static constexpr int kMaxIndent = 10;

    // The process-wide log; lives until process exit.
    static CLog& Get();

    // Creates (truncates) log.html and writes its header; returns 0.
    int Open();
    // Closes the file without closing tags; returns 0. Later messages reach the console only.
    int Close();

    // Adds delta to the nesting level (clamped to 0..10); +1 and -1 write a block-quote tag even when clamped.
    void ChangeIndent(int delta);

    // Write one message, then apply delta.
    void Message(std::string_view text, int delta = 0);
    void Error(std::string_view text, int delta = 0);
    void Warning(std::string_view text, int delta = 0);
    void Info(std::string_view text, int delta = 0);

    // Apply delta, then write one message. IndentError writes no console tabs.
    void IndentMessage(int delta, std::string_view text);
    void IndentError(int delta, std::string_view text);
    void IndentWarning(int delta, std::string_view text);
    void IndentInfo(int delta, std::string_view text);

    // Quiet: plain and information messages go to the file only, and so do the engine's own
    // debugging lines (std::cout), each as a plain message; warnings and errors, and what
    // scripts print (standard output itself), still reach the console. Off again restores both.
    void SetQuiet(bool quiet);
    bool IsQuiet() const { return m_quiet; }

    // An empty line in both streams.
    void Break();

    // The current nesting level, 0..10.
    int GetIndent() const { return m_indent; }

    // Text with <, >, & and " replaced by their HTML entities; a new string.
    static std::string EscapeHtml(std::string_view text);

    // Where the work that logs now was asked for ("startup.lua:12"), or "" for nowhere in
    // particular; data is what the scope was given.
    using PlaceFunction = std::string (*)(void* data);
    // While it lives, every warning starts with the place that place(data) names and ": " (a null
    // place: none); the one before comes back when it ends. Scopes nest, innermost first.
    class CPlaceScope
    {
    public:
        CPlaceScope(PlaceFunction place, void* data);
        ~CPlaceScope();
        CPlaceScope(const CPlaceScope&) = delete;
        CPlaceScope& operator=(const CPlaceScope&) = delete;

    private:
        PlaceFunction m_outerPlace;
        void* m_outerData;
    };

private:
    enum class ELevel { Plain, Error, Warning, Info };

    CLog() = default;
    void Write(ELevel level, std::string_view text, bool consoleTabs);
    // text, after the place of the innermost place scope when it names one.
    std::string Placed(std::string_view text) const;

    std::ofstream m_file;
    bool m_echo = true;
    bool m_quiet = false;
    int m_indent = 0;
    PlaceFunction m_place = nullptr;
    void* m_placeData = nullptr;
};
