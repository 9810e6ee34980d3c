// The key decoder: what xterm, kitty and tmux send, to key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/console/key_decoder.hpp"
#include "runtime/console/keys.hpp"

namespace orb {
namespace {

// Feeds byte strings to a KeyDecoder and compares the key codes that come out. The time of each
// read is passed in as milliseconds, so delays are tested without waiting. A table of cases runs
// twice, once as a single read and once split at each possible place; separate tests then cover
// what depends on time or on earlier input: the Esc delay, half characters and pastes. Bytes go in
// through feed, flush_if_due settles what is still held once its time has come, and drain collects
// the keys.
struct Case {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::string bytes;
    // An empty list means the bytes must be swallowed without giving a key.
    std::vector<int> keys;
};

// Takes the keys that are ready and leaves held bytes in the decoder, so a later drain returns
// just what came after this one.
std::vector<int> drain(KeyDecoder& d) {
    std::vector<int> out;
    while (d.has_key()) out.push_back(d.next_key());
    return out;
}

// Feeds the bytes as one read, then lets the Esc delay pass.
std::vector<int> decode_all(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes, 0);
    // Far beyond the Esc delay, so an Esc still held at the end of the bytes comes out as a key.
    // No case leaves a paste open, so the paste quiet time plays no part.
    d.flush_if_due(1000);
    return drain(d);
}

// In the sequences with a modifier, the number sent is 1 plus 1 for Shift, 2 for Alt and 4 for
// Ctrl. So "\x1b[13;5u" is code 13, Enter, with 5 = 1 + 4, Ctrl, and "\x1b[27;5;13~" says the same
// in xterm's form, with the key code last. The list is a local static, built on the first call, so
// it is ready whenever the test registration asks for it.
const std::vector<Case>& cases() {
    // Characters up to 255 are their own key code, and larger ones are added to K_WIDE_CHAR. The
    // literal "\x1b" "c" is in two parts because a hex escape takes all hex digits that follow,
    // and c is one. In a paste, CR LF counts as one line end and gives one blank, and an Esc byte
    // is dropped while the bytes after it stay text.
    static const std::vector<Case> c = {
        // plain keys
        {"printable", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
        {"enter_cr", "\r", {K_ENTER}},
        {"enter_lf", "\n", {K_ENTER}},
        {"tab", "\t", {K_TAB}},
        {"backspace_del", "\x7f", {K_BACKSPACE}},
        {"backspace_bs", "\x08", {K_BACKSPACE}},
        {"latin1_char", "\xc3\xa9", {0xE9}},
        {"euro_is_wide", "\xe2\x82\xac", {K_WIDE_CHAR + 0x20AC}},
        {"other_controls_ignored", "\x01\x02\x1a", {}},
        {"csi_arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {K_UP, K_DOWN, K_RIGHT, K_LEFT}},
        {"ss3_arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {K_UP, K_DOWN, K_RIGHT, K_LEFT}},
        {"home_forms", "\x1b[1~\x1b[7~\x1b[H\x1bOH", {K_HOME, K_HOME, K_HOME, K_HOME}},
        {"end_forms", "\x1b[4~\x1b[8~\x1b[F\x1bOF", {K_END, K_END, K_END, K_END}},
        {"ins_del", "\x1b[2~\x1b[3~", {K_INS, K_DEL}},
        {"pgup_pgdn", "\x1b[5~\x1b[6~", {K_PGUP, K_PGDN}},
        {"f1_f4_ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {K_F(1), K_F(2), K_F(3), K_F(4)}},
        {"f1_f4_tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {K_F(1), K_F(2), K_F(3), K_F(4)}},
        {"f1_f4_kitty", "\x1b[P\x1b[Q\x1b[R\x1b[S", {K_F(1), K_F(2), K_F(3), K_F(4)}},
        {"f5_f10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {K_F(5), K_F(6), K_F(7), K_F(8), K_F(9), K_F(10)}},
        {"f11", "\x1b[23~", {K_F(11)}},
        {"keypad_enter", "\x1bOM", {K_ENTER}},
        // modified keys
        {"ctrl_left_right", "\x1b[1;5D\x1b[1;5C", {K_CTRL_LEFT, K_CTRL_RIGHT}},
        {"ctrl_pgup_pgdn", "\x1b[5;5~\x1b[6;5~", {K_CTRL_PGUP, K_CTRL_PGDN}},
        {"alt_pgup_pgdn_fallback", "\x1b[5;3~\x1b[6;3~", {K_CTRL_PGUP, K_CTRL_PGDN}},
        {"shift_arrow_is_arrow", "\x1b[1;2A", {K_UP}},
        {"ctrl_f1_is_f1", "\x1b[1;5P", {K_F(1)}},
        {"shift_tab", "\x1b[Z", {K_SHIFT_TAB}},
        {"kitty_ctrl_enter", "\x1b[13;5u", {K_CTRL_ENTER}},
        {"xterm_ctrl_enter", "\x1b[27;5;13~", {K_CTRL_ENTER}},
        {"kitty_ctrl_esc", "\x1b[27;5u", {K_CTRL_ESC}},
        {"xterm_ctrl_esc", "\x1b[27;5;27~", {K_CTRL_ESC}},
        {"kitty_esc_needs_no_wait", "\x1b[27u", {K_ESC}},
        {"kitty_enter_tab_bs", "\x1b[13u\x1b[9u\x1b[127u", {K_ENTER, K_TAB, K_BACKSPACE}},
        {"kitty_shift_tab", "\x1b[9;2u", {K_SHIFT_TAB}},
        {"kitty_event_subparam", "\x1b[13;5:1u", {K_CTRL_ENTER}},
        {"kitty_keypad_digit", "\x1b[57400u", {'1'}},
        {"kitty_modifier_key_alone_ignored", "\x1b[57441;2u", {}},
        // Alt-letter
        {"alt_letter_esc_prefix", "\x1b" "c", {K_ALT('C')}},
        {"alt_upper_letter", "\x1bG", {K_ALT('G')}},
        {"alt_letter_kitty", "\x1b[99;3u", {K_ALT('C')}},
        {"alt_letter_xterm", "\x1b[27;3;103~", {K_ALT('G')}},
        // fallbacks
        {"ctrl_s_is_ctrl_enter", "\x13", {K_CTRL_ENTER}},
        {"ctrl_q_is_ctrl_esc", "\x11", {K_CTRL_ESC}},
        {"f12_is_ctrl_enter", "\x1b[24~", {K_CTRL_ENTER}},
        {"alt_enter_is_ctrl_enter", "\x1b\r", {K_CTRL_ENTER}},
        {"alt_enter_kitty", "\x1b[13;3u", {K_CTRL_ENTER}},
        {"kitty_ctrl_s", "\x1b[115;5u", {K_CTRL_ENTER}},
        {"kitty_ctrl_q", "\x1b[113;5u", {K_CTRL_ESC}},
        {"xterm_ctrl_s", "\x1b[27;5;115~", {K_CTRL_ENTER}},
        // Esc
        {"lone_esc_after_delay", "\x1b", {K_ESC}},
        {"esc_esc_is_two_escs", "\x1b\x1b", {K_ESC, K_ESC}},
        {"esc_then_arrow", "\x1b\x1b[A", {K_ESC, K_UP}},
        {"esc_bracket_alone", "\x1b[", {K_ESC, '['}},
        // what terminals say besides keys
        {"focus_reports_ignored", "\x1b[I\x1b[O", {}},
        {"kitty_flags_reply_ignored", "\x1b[?1u", {}},
        {"unknown_tilde_ignored", "\x1b[99~x", {'x'}},
        // bracketed paste: text only
        {"paste_text", "\x1b[200~ab c\x1b[201~", {'a', 'b', ' ', 'c'}},
        {"paste_enter_is_blank", "\x1b[200~ab\r\ncd\ne\x1b[201~", {'a', 'b', ' ', 'c', 'd', ' ', 'e'}},
        {"paste_tab_is_blank", "\x1b[200~a\tb\x1b[201~", {'a', ' ', 'b'}},
        {"paste_escape_bytes_are_not_keys", "\x1b[200~a\x1b[Ab\x1b[201~", {'a', '[', 'A', 'b'}},
        {"paste_utf8", "\x1b[200~\xc3\xa9\x1b[201~", {0xE9}},
        {"keys_after_paste", "\x1b[200~x\x1b[201~\r", {'x', K_ENTER}},
    };
    return c;
}

// Holds no state: each test makes its own decoders, so no held byte or open paste passes from one
// case to the next.
class DecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTable, OneRead) { EXPECT_EQ(decode_all(GetParam().bytes), GetParam().keys); }

// Every sequence split into two reads at every point, and into one read per
// byte, decodes the same: the second part arrives before the Esc delay.
TEST_P(DecoderTable, SplitReads) {
    const std::string& b = GetParam().bytes;
    // Both parts are never empty: the five bytes of "\x1b[23~" are cut after 1, 2, 3 and 4. A case
    // of one byte skips this loop and is covered by the byte-by-byte run below.
    for (size_t cut = 1; cut < b.size(); ++cut) {
        KeyDecoder d;
        d.feed(b.substr(0, cut), 0);
        d.flush_if_due(10);   // shorter than the delay: nothing is given up
        d.feed(b.substr(cut), 20);
        d.flush_if_due(1000);
        EXPECT_EQ(drain(d), GetParam().keys) << "cut at " << cut;
    }
    KeyDecoder d;
    // Bytes come 1 ms apart, so the gap after an Esc stays shorter than its delay.
    for (size_t i = 0; i < b.size(); ++i) d.feed(b.substr(i, 1), static_cast<int64_t>(i));
    d.flush_if_due(1000);
    EXPECT_EQ(drain(d), GetParam().keys) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Sequences, DecoderTable, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(KeyDecoder, LoneEscWaitsForTheDelayOnly) {
    KeyDecoder d;
    d.feed("\x1b", 100);
    EXPECT_FALSE(d.has_key());
    EXPECT_TRUE(d.holding());
    // The delay counts from the time of the read. One millisecond before the due time nothing
    // happens; at the due time itself the Esc is given out.
    EXPECT_EQ(d.due_ms(), 100 + KeyDecoder::kEscDelayMs);
    EXPECT_FALSE(d.flush_if_due(100 + KeyDecoder::kEscDelayMs - 1));
    EXPECT_FALSE(d.has_key());
    EXPECT_TRUE(d.flush_if_due(100 + KeyDecoder::kEscDelayMs));
    EXPECT_EQ(d.next_key(), K_ESC);
    EXPECT_FALSE(d.holding());
    EXPECT_LE(KeyDecoder::kEscDelayMs, 50);
    // The lower bound also keeps the 10 and 20 ms used by SplitReads within the delay.
    EXPECT_GE(KeyDecoder::kEscDelayMs, 25);
}

TEST(KeyDecoder, EscThenLetterInTimeIsAlt) {
    KeyDecoder d;
    d.feed("\x1b", 0);
    d.feed("x", 5);
    // Alt keys are coded by the capital letter, whichever case was typed.
    EXPECT_EQ(drain(d), std::vector<int>{K_ALT('X')});
}

TEST(KeyDecoder, EscThenLetterAfterTheDelayIsEscAndLetter) {
    KeyDecoder d;
    d.feed("\x1b", 0);
    // This call turns the Esc into a key before the letter arrives; otherwise the two could still
    // be read as Alt-X.
    d.flush_if_due(KeyDecoder::kEscDelayMs);
    d.feed("x", 100);
    EXPECT_EQ(drain(d), (std::vector<int>{K_ESC, 'x'}));
}

TEST(KeyDecoder, HalfACharacterWaitsForItsRest) {
    KeyDecoder d;
    d.feed("\xc3", 0);
    EXPECT_FALSE(d.has_key());
    d.feed("\xa9", 1);
    // Bytes C3 A9 are the UTF-8 form of E9: 3 x 64 + 41 = 233.
    EXPECT_EQ(d.next_key(), 0xE9);
}

// A paste whose pieces come with short gaps between them stays one paste,
// even when its end marker is split over two reads.
TEST(KeyDecoder, PasteSurvivesGapsShorterThanItsQuietTime) {
    KeyDecoder d;
    const int64_t gap = KeyDecoder::kPasteQuietMs - 1;
    d.feed("\x1b[200~ab", 0);
    EXPECT_FALSE(d.flush_if_due(gap));
    d.feed("\rc\x1b[20", gap);
    // The paste began 2 * gap ago, but its last bytes came just gap ago: the quiet time starts
    // again with each read.
    EXPECT_FALSE(d.flush_if_due(2 * gap));
    EXPECT_TRUE(d.in_paste());
    // Completes the end marker begun in the read before. The return after it is Enter again, while
    // the one inside the paste became a blank.
    d.feed("1~\r", 2 * gap);
    EXPECT_EQ(drain(d), (std::vector<int>{'a', 'b', ' ', 'c', K_ENTER}));
    EXPECT_FALSE(d.in_paste());
}

// A terminal that starts a paste and never ends it must not leave the
// keyboard dead: after the quiet time the keys work again.
TEST(KeyDecoder, PasteWithoutItsEndMarkerEndsWhenQuiet) {
    KeyDecoder d;
    // Ends in half an end marker, which is held in case the rest follows. When the paste is given
    // up, its Esc is dropped and "[2" comes out as text.
    d.feed("\x1b[200~ab\x1b[2", 100);
    EXPECT_TRUE(d.holding());   // the reader must wake up for it
    EXPECT_EQ(d.due_ms(), 100 + KeyDecoder::kPasteQuietMs);
    EXPECT_FALSE(d.flush_if_due(100 + KeyDecoder::kPasteQuietMs - 1));
    EXPECT_TRUE(d.in_paste());
    EXPECT_TRUE(d.flush_if_due(100 + KeyDecoder::kPasteQuietMs));
    EXPECT_FALSE(d.in_paste());
    EXPECT_FALSE(d.holding());
    EXPECT_EQ(drain(d), (std::vector<int>{'a', 'b', '[', '2'}));   // the text so far, as text
    const std::vector<std::pair<std::string, int>> keys = {
        {"\x11", K_CTRL_ESC}, {"\x1b[27;5u", K_CTRL_ESC}, {"\r", K_ENTER}, {"\x1bOP", K_F(1)}};
    // The same decoder goes on, and no flush is needed as each sequence is complete in itself.
    for (const auto& [bytes, key] : keys) {
        d.feed(bytes, 1000);
        EXPECT_EQ(drain(d), std::vector<int>{key}) << "after the paste ended";
    }
    d.feed("\x1b", 2000);
    // A lone Esc is back to its own short delay, not the quiet time of a paste.
    d.flush_if_due(2000 + KeyDecoder::kEscDelayMs);
    EXPECT_EQ(drain(d), std::vector<int>{K_ESC});
    d.feed("\x1b[201~x", 3000);   // a late end marker is no key
    EXPECT_EQ(drain(d), std::vector<int>{'x'});
}

TEST(KeyDecoder, PasteStartWithNothingAfterItEndsWhenQuiet) {
    KeyDecoder d;
    d.feed("\x1b[200~", 0);
    EXPECT_TRUE(d.in_paste());
    d.flush_if_due(KeyDecoder::kPasteQuietMs);
    d.feed("\r", KeyDecoder::kPasteQuietMs + 1);
    // Had the paste stayed open, this return would be a blank.
    EXPECT_EQ(drain(d), std::vector<int>{K_ENTER});
}

// A paste longer than any field types no more than a field could hold, and
// none of the rest acts as keys, whether it comes in one read or in many.
TEST(KeyDecoder, PasteLongerThanAnyFieldIsCut) {
    const std::string text(3 * KeyDecoder::kPasteMaxChars, 'x');
    // The return and the F1 sequence lie beyond the cut, so they must vanish with the text around
    // them.
    const std::string paste = "\x1b[200~" + text + "\r\x1bOP" + text + "\x1b[201~";
    for (size_t piece : {paste.size(), size_t{7}, size_t{1}}) {
        KeyDecoder d;
        int64_t t = 0;
        // Reads of 7 and of 1 byte spread the paste and its markers over many calls, so the count
        // of characters must carry over from read to read.
        for (size_t i = 0; i < paste.size(); i += piece) d.feed(paste.substr(i, piece), t++);
        std::vector<int> got = drain(d);
        EXPECT_EQ(got, std::vector<int>(KeyDecoder::kPasteMaxChars, 'x')) << "reads of " << piece;
        EXPECT_FALSE(d.in_paste());
        // The cut ends with its paste: the next key counts again.
        d.feed("\r", t);
        EXPECT_EQ(drain(d), std::vector<int>{K_ENTER});
    }
    EXPECT_GE(KeyDecoder::kPasteMaxChars, 490);   // the client comments memo, 7 x 70
}

TEST(KeyDecoder, InvalidUtf8ReadsAsLatin1) {
    // E9 would begin a three-byte UTF-8 character, but x cannot continue it, so E9 stands alone as
    // a character and x is kept.
    EXPECT_EQ(decode_all("\xe9x"), (std::vector<int>{0xE9, 'x'}));
}

}  // namespace
}  // namespace orb
