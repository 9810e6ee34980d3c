// What a station shows about its data files as it goes: an alert for a file
// found damaged (or a read that failed), and the notice on line 25 while a
// file left by a dead station is checked.
#pragma once

namespace orb {
struct Station;
class KeyedFile;

// Installs the hooks of the station's session and console; the Station does
// this when it is made.
void watch_data_files(Station& st);

// A read of FILE that failed for another reason than the end of the file:
// its error is shown before the next key, unless the same alert is waiting.
void alert_read_error(Station& st, KeyedFile& file);

// Shows the alerts waiting, one window each, until Enter.
void show_file_alerts(Station& st);
}  // namespace orb
