// EDREABLN at the console: the key loop over feed() and the drawing.
//
// On a terminal every change is drawn as it happens; the console collects the
// writes of one key and sends them in one piece before the next key is read.
// In plain output only the prompt is written at entry, and at Enter the final
// answer and a line end: the edits in between are applied but not drawn.
// When the keys come from a terminal although the output is plain (a dumb
// terminal, or the output piped through tee), the typing is echoed as it
// happens with backspaces and blanks only, so the user never types blind.

#include <string>

#include "console/dialogue.h"
#include "console/line_editor.h"
#include "platform/console.h"
#include "support/exit_actions.h"

namespace {

// The answer's text: a name (UTF-8) with every character it holds, any other
// answer in code page 437.
void write_answer_text(const LineEditor& e, std::string_view text)
{
    if (e.unicode) {
        con_write_utf8(text);
    } else {
        con_write(text);
    }
}

void draw_whole_line(const LineEditor& e)
{
    con_goto_column(1);
    con_write(std::string(static_cast<std::size_t>(e.width), ' '));
    con_goto_column(1);
    con_write(e.prompt);
    write_answer_text(e, visible_text(e));
}

void draw(const LineEditor& e)
{
    switch (e.redraw) {
    case LineRedraw::None: break;
    case LineRedraw::FromStart:
        con_goto_column(e.start_column);
        write_answer_text(e, visible_text(e));
        break;
    case LineRedraw::WholeLine: draw_whole_line(e); break;
    }
}

[[noreturn]] void range_failure(const char* message)
{
    write_line(message);
    attention_signal();
    end_program(EXIT_STATUS_FAILURE);
}

EditorAnswer edit_line(LineEditor e)
{
    end_progress_line();
    const bool screen = console_terminal_output();
    const bool line_echo = !screen && !console_scripted_input();
    // The echo shows what the field shows (a scrolling field never passes the
    // line's end, so backspaces always reach the cursor's place).
    auto index = [&e] { return visible_cursor_index(e); };

    const CursorShape saved = con_get_cursor_shape();
    con_set_cursor_shape(editor_cursor_shape(e, saved));

    con_goto_column(1);
    con_write(e.prompt);
    if (screen) write_answer_text(e, visible_text(e));
    // The default is shown with the cursor on its first character.
    if (line_echo) write_answer_text(e, line_echo_update("", 0, visible_text(e), 0, e.unicode));

    for (;;) {
        con_goto_column(cursor_screen_column(e));
        const std::string old_text(visible_text(e));
        const int old_index = index();
        EditStatus status = feed(e, con_read_key());
        if (e.signal) attention_signal();
        if (screen) draw(e);
        if (line_echo && status == EditStatus::More) {
            write_answer_text(
                e, line_echo_update(old_text, old_index, visible_text(e), index(), e.unicode));
        }
        if (e.shape_changed) con_set_cursor_shape(editor_cursor_shape(e, saved));

        if (status == EditStatus::Done) {
            if (screen && visible_text(e).size() < e.text.size()) {
                // The answer given is shown whole, on as many rows as it needs.
                con_goto_column(1);
                con_write(e.prompt);
                write_answer_text(e, e.text);
                if (con_column() == 1) {
                    // It ended in the last column: the cursor stands on the next row already.
                    con_set_cursor_shape(saved);
                    return EditorAnswer{e.text, false};
                }
            }
            if (!screen && !line_echo) write_answer_text(e, e.text);
            // A text longer than its field is written whole once it is given.
            if (line_echo && visible_text(e).size() < e.text.size()) {
                con_write("\r" + e.prompt);
                write_answer_text(e, e.text);
            }
            con_line_end();
            con_set_cursor_shape(saved);
            return EditorAnswer{e.text, false};
        }
        if (status == EditStatus::Aborted) {
            // The cursor stays on the line; the abort confirmation ends it.
            con_set_cursor_shape(saved);
            return EditorAnswer{std::string(), true};
        }
    }
}

}  // namespace

EditorAnswer EDREABLN(std::string_view prompt, std::string_view recall_text,
                      std::string_view default_text, int width)
{
    if (!line_editor_fits(prompt, default_text, width))
        range_failure("Out of range error during EDREABLN, Prompt + default too long");
    return edit_line(start_line_editor(prompt, recall_text, default_text, width));
}

EditorAnswer EDREABLN(std::string_view prompt, std::string_view recall_text, int width)
{
    if (!line_editor_fits(prompt, {}, width))
        range_failure("Out of range error during EDREABLN, Prompt too long");
    return edit_line(start_line_editor(prompt, recall_text, {}, width));
}

EditorAnswer edit_file_name(std::string_view prompt, std::string_view recall_text,
                            std::string_view default_text, int width)
{
    if (!scrolling_line_editor_fits(prompt, width))
        range_failure("Out of range error during EDREABLN, Prompt too long");
    return edit_line(start_scrolling_line_editor(prompt, recall_text, default_text, width,
                                                 MAX_PATH_TEXT_LENGTH));
}
