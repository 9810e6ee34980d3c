// The help file and its window.
//
// Format of a help file (plain UTF-8 text):
//
//   ;; a comment line (ignored anywhere)
//   @@ MAINHELP The main menu
//   Text of the topic, shown as written. Long lines wrap at blanks.
//   @@ VCHELP,LCHELP Choosing and changing clients
//   ...
//
// A line starting with "@@" begins a topic: one or more topic names
// separated by commas (no blanks inside the list), then the title shown in
// the window's frame. The topic's text is every line up to the next "@@"
// line; blank lines at its start and end are dropped. Names are matched
// without regard to case. Tabs stand for blanks up to the next multiple of 8.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

class Console;

struct HelpTopic {
    std::vector<std::string> names;
    std::string title;
    std::vector<std::string> lines;
};

class HelpFile {
public:
    static HelpFile parse(std::string_view text);
    // Reads a file; a file that cannot be read gives an empty HelpFile whose
    // error() says why.
    static HelpFile load(const std::filesystem::path& p);

    const HelpTopic* find(std::string_view name) const;
    const std::vector<HelpTopic>& topics() const { return topics_; }
    bool loaded() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    std::vector<HelpTopic> topics_;
    std::string error_;
};

// The directory the running program's file is in (from /proc/self/exe), or
// empty when it cannot be told.
std::filesystem::path program_dir();

// Where the help file NAME is: in the data directory when it is there, else
// next to the program, else (so that the window can say what is missing) the
// name in the data directory.
std::filesystem::path locate_help_file(std::string_view name, const std::filesystem::path& data_dir);

// The help window: the topic's text in a scrolling framed window over rows 3
// to 23. Up, Down, PgUp, PgDn, Home, End (and Ctrl-PgUp/PgDn) scroll; Esc,
// Enter and Ctrl-Esc close it; other keys sound the bell. A missing file or
// topic says so. `file` may be null (no help file named).
void run_help_window(Console& con, const HelpFile* file, const std::filesystem::path& where,
                     std::string_view topic);

// Breaks a text into lines of at most width characters, at blanks where it can.
std::vector<std::string> wrap_text(std::string_view line, int width);

}  // namespace orb
