// What must hold for any help file the program reads, shared by the fuzz
// target (fuzz/help_fuzz.cpp) and the bounded random run of the suite
// (tests/console_random_input_test.cpp): one topic for every "@@" line, names
// that the window can find it by, titles and lines without the characters
// that mark the file's structure, and lines that wrap within the window.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/text.hpp"
#include "runtime/console/help.hpp"

namespace orb::testing {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_blank_text(std::string_view s) { return s.find_first_not_of(" \t\r") == std::string_view::npos; }

inline std::string check_help_file(std::string_view text) {
    const HelpFile f = HelpFile::parse(text);
    size_t starts = 0, lines = 0;
    for (size_t pos = 0; pos <= text.size();) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        starts += line.starts_with("@@");
        ++lines;
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    }
    if (f.topics().size() != starts)
        return std::to_string(starts) + " topic lines made " + std::to_string(f.topics().size()) + " topics";
    if (!f.loaded()) return "a parsed text says it was not loaded: " + f.error();
    size_t text_lines = 0;
    for (const HelpTopic& t : f.topics()) {
        for (const std::string& n : t.names) {
            if (n.empty() || n.find_first_of(" \t,\n") != std::string::npos) return "a topic name \"" + n + "\"";
            const HelpTopic* found = f.find(n);
            if (found == nullptr) return "the topic \"" + n + "\" is not found by its own name";
            // the first topic of that name wins: it comes no later than this one
            if (found > &t) return "the topic \"" + n + "\" finds a later topic";
        }
        if (t.title.find('\n') != std::string::npos ||
            (!t.title.empty() && (is_blank(t.title.front()) || is_blank(t.title.back()))))
            return "a title with blanks around it or a line break: \"" + t.title + "\"";
        if (!t.lines.empty() && (is_blank_text(t.lines.front()) || is_blank_text(t.lines.back())))
            return "blank lines left at the start or end of \"" + t.title + "\"";
        for (const std::string& l : t.lines) {
            if (l.find_first_of("\t\n") != std::string::npos) return "a line with a tab or line break: \"" + l + "\"";
            if (l.starts_with("@@") || l.starts_with(";;")) return "a topic or comment line kept as text: \"" + l + "\"";
            // the window wraps every line to its width
            for (int width : {1, 7, 76}) {
                const std::vector<std::string> wrapped = wrap_text(l, width);
                if (wrapped.empty()) return "a line wraps to nothing";
                size_t chars = 0;
                for (const std::string& w : wrapped) {
                    if (utf8_length(w) > static_cast<size_t>(width))
                        return "\"" + w + "\" is wider than " + std::to_string(width);
                    chars += utf8_length(w);
                }
                if (chars > utf8_length(l)) return "wrapping \"" + l + "\" made it longer";
            }
        }
        text_lines += t.lines.size();
    }
    if (text_lines + starts > lines) return "more lines than the file has";
    return {};
}

inline const std::vector<std::string_view>& help_words() {
    static const std::vector<std::string_view> w = {"\n@@ ", "\n@@", "\n;;", "\r\n", "\n", "\t", " ", ",",
                                                    "MAINHELP", "a,b", "\xc3\xa9", "\xe2\x82", "@@"};
    return w;
}

}  // namespace orb::testing
