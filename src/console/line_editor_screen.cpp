// EDREABLN at the console: the key loop over feed() and the drawing.
//
// On a terminal every change is drawn as it happens; the console collects the
// writes of one key and sends them in one piece before the next key is read.
// In plain output only the prompt is written at entry, and at Enter the final
// answer and a line end: the edits in between are applied but not drawn.

#include <string>

#include "console/dialogue.h"
#include "console/line_editor.h"
#include "platform/console.h"
#include "support/exit_actions.h"

namespace {

void draw_whole_line(const LineEditor& e)
{
    con_goto_column(1);
    con_write(std::string(static_cast<std::size_t>(e.width), ' '));
    con_goto_column(1);
    con_write(e.prompt + e.text);
}

void draw(const LineEditor& e)
{
    switch (e.redraw) {
    case LineRedraw::None: break;
    case LineRedraw::FromStart:
        con_goto_column(e.start_column);
        con_write(e.text);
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

EditorAnswer edit_line(std::string_view prompt, std::string_view recall_text,
                       std::string_view default_text, int width)
{
    end_progress_line();
    LineEditor e = start_line_editor(prompt, recall_text, default_text, width);
    const bool screen = console_terminal_output();

    const CursorShape saved = con_get_cursor_shape();
    con_set_cursor_shape(editor_cursor_shape(e, saved));

    con_goto_column(1);
    con_write(screen ? e.prompt + e.text : e.prompt);

    for (;;) {
        con_goto_column(e.cursor_column);
        EditStatus status = feed(e, con_read_key());
        if (e.signal) attention_signal();
        if (screen) draw(e);
        if (e.shape_changed) con_set_cursor_shape(editor_cursor_shape(e, saved));

        if (status == EditStatus::Done) {
            if (!screen) con_write(e.text);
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
    return edit_line(prompt, recall_text, default_text, width);
}

EditorAnswer EDREABLN(std::string_view prompt, std::string_view recall_text, int width)
{
    if (!line_editor_fits(prompt, {}, width))
        range_failure("Out of range error during EDREABLN, Prompt too long");
    return edit_line(prompt, recall_text, {}, width);
}
