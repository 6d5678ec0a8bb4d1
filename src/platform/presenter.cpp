// The presenters of the graphics screen.
//
// Escape sequences written to the terminal for a picture (terminal mode only):
//   ESC [ ? 25 l            DECTCEM: cursor hidden while the picture is shown
//   ESC [ r                 DECSTBM: the whole screen, so that nothing of the
//                           picture is held in the dialogue window
//   ESC [ 0 ; 97 ; 40 m     SGR: white on black, so that the erase before a
//                           picture clears the window to its black background
//   ESC [ row ; 1 H         CUP: the start of each row of a text picture, and
//                           the top-left corner for a sixel image
//   ESC [ 2 J               ED: erases the picture (before and after)
//   ESC P 0 ; 1 ; 0 q ... ESC \   a sixel image: 1:1 aspect, unset pixels left alone
// A picture is scaled to fill the window, keeping its proportions, and drawn
// again when the window is resized while it is shown; once it is taken away a
// resize draws only the text screen. After the picture the console
// draws the text screen again from its shadow copy (the window, the colours
// and the cursor come back with it).

#include "platform/presenter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/picture_file.h"

namespace {

constexpr const char* GRAPHICS_FILE_VARIABLE = "KOVRAMEL_GRAPHICS";
constexpr int SIXEL_BAND = 6;
constexpr int SIXEL_MIN_RUN = 4;
constexpr int SIXEL_MAX_SIZE_FACTOR = 2;
constexpr int BRAILLE_BASE = 0x2800;
constexpr int CELL_DOT_COLUMNS = 2;
constexpr int CELL_DOT_ROWS = 4;
// The largest sixel image, across and down: the largest that xterm shows in
// its default settings (a larger one is cut there).
constexpr int SIXEL_MAX_PIXELS = 1000;
constexpr int DEFAULT_CELL_WIDTH = 8;
constexpr int DEFAULT_CELL_HEIGHT = 16;
// The braille dot bits, by dot row (0..3) and dot column (0..1).
constexpr int BRAILLE_BITS[CELL_DOT_ROWS][CELL_DOT_COLUMNS] = {
    {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
// A CGA picture's rows are doubled on a sixel terminal, so that it keeps its shape.
constexpr int DOUBLED_ROWS_BELOW = 240;

bool lit(const Framebuffer& fb, int x, int y)
{
    return fb_pixel(fb, x, y) != 0 || fb_text_pixel(fb, x, y);
}

bool ends_with_png(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".png";
}

void append_number(std::string& text, long value) { text += std::to_string(value); }

// The picture on the terminal now, drawn again after a resize.
struct ShownPicture {
    const Presenter* presenter = nullptr;
    const Framebuffer* fb = nullptr;
};
ShownPicture g_shown;

// The picture scaled to fill the window (keeping its proportions), its prompt
// included, on the picture's own black background.
void draw_on_terminal(const Presenter& presenter, const Framebuffer& fb)
{
    int rows = 0;
    int columns = 0;
    con_terminal_size(rows, columns);
    std::string out = "\x1b[?25l\x1b[r\x1b[0;97;40m\x1b[2J";
    if (presenter.kind == PresenterKind::Sixel) {
        int pixel_width = 0;
        int pixel_height = 0;
        con_terminal_pixels(pixel_width, pixel_height);
        int width = 0;
        int height = 0;
        sixel_picture_size(fb, rows, columns, pixel_width, pixel_height, width, height);
        out += "\x1b[1;1H";
        out += sixel_image_sized(fb, width, height);
        con_write_raw(out);
        return;
    }
    std::string picture = text_picture(fb, rows, columns);
    int row = 1;
    std::size_t start = 0;
    while (start < picture.size()) {
        std::size_t end = picture.find('\n', start);
        out += "\x1b[";
        append_number(out, row++);
        out += ";1H";
        out.append(picture, start, end - start);
        start = end + 1;
    }
    con_write_raw(out);
}

void redraw_shown_picture()
{
    if (g_shown.presenter != nullptr && g_shown.fb != nullptr)
        draw_on_terminal(*g_shown.presenter, *g_shown.fb);
}

}  // namespace

Presenter find_presenter()
{
    Presenter presenter;
    const char* file = std::getenv(GRAPHICS_FILE_VARIABLE);
    if (file != nullptr && file[0] != '\0') {
        presenter.kind = PresenterKind::ImageFile;
        presenter.image_path = file;
    } else if (console_terminal_output()) {
        presenter.kind = attributes_announce_sixel(con_device_attributes()) ? PresenterKind::Sixel
                                                                            : PresenterKind::Text;
    }
    return presenter;
}

PictureResult present_picture(const Presenter& presenter, const Framebuffer& fb,
                              const PictureFileGuard& guard, PictureFiles& files)
{
    PictureResult result;
    switch (presenter.kind) {
    case PresenterKind::None: break;
    case PresenterKind::ImageFile: {
        const std::string& path = presenter.image_path;
        std::string bytes;
        if (ends_with_png(path)) {
            if (!png_file_image(fb, bytes)) {
                result.outcome = PictureOutcome::FileFailed;
                result.path = path;
                result.error_number = ENOMEM;
                break;
            }
        } else {
            bytes = pbm_image(fb);
        }
        result = write_picture_file(files, path, bytes, guard);
        break;
    }
    case PresenterKind::Sixel:
    case PresenterKind::Text:
        g_shown.presenter = &presenter;
        g_shown.fb = &fb;
        con_set_picture_redraw(redraw_shown_picture);
        draw_on_terminal(presenter, fb);
        break;
    }
    return result;
}

void remove_picture(const Presenter& presenter)
{
    // Whatever was shown, nothing is drawn again after a resize from now on.
    con_set_picture_redraw(nullptr);
    g_shown = ShownPicture{};
    if (presenter.kind != PresenterKind::Sixel && presenter.kind != PresenterKind::Text) return;
    con_write_raw("\x1b[0m\x1b[2J");
    con_redraw();
}

namespace {

// A CGA pixel is twice as tall as wide on a screen, so its rows are written twice.
constexpr int FIGURE_MAX_ROW_REPEAT = 2;

// The figure of an image file: the picture's figure area, every row repeated
// as its pixel aspect asks, so that the file's pixels are square.
struct Figure {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int row_repeat = 1;
};

Figure figure_of(const Framebuffer& fb)
{
    Figure f;
    f.left = fb.figure_left;
    f.top = fb.figure_top;
    f.width = fb.figure_right - fb.figure_left + 1;
    f.row_repeat = std::clamp((fb.pixel_aspect_percent + 50) / 100, 1, FIGURE_MAX_ROW_REPEAT);
    f.height = (fb.figure_bottom - fb.figure_top + 1) * f.row_repeat;
    return f;
}

bool figure_lit(const Framebuffer& fb, const Figure& f, int x, int y)
{
    return lit(fb, f.left + x, f.top + y / f.row_repeat);
}

}  // namespace

std::string pbm_image(const Framebuffer& fb)
{
    const Figure f = figure_of(fb);
    std::string bytes = "P4\n";
    append_number(bytes, f.width);
    bytes += ' ';
    append_number(bytes, f.height);
    bytes += '\n';
    const int row_bytes = (f.width + 7) / 8;
    for (int y = 0; y < f.height; ++y) {
        for (int b = 0; b < row_bytes; ++b) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = b * 8 + bit;
                if (x < f.width && figure_lit(fb, f, x, y))
                    byte |= static_cast<unsigned char>(0x80 >> bit);
            }
            bytes.push_back(static_cast<char>(byte));
        }
    }
    return bytes;
}

bool png_file_image(const Framebuffer& fb, std::string& bytes)
{
    static unsigned char
        grey[FRAMEBUFFER_MAX_WIDTH * FRAMEBUFFER_MAX_HEIGHT * FIGURE_MAX_ROW_REPEAT];
    const Figure f = figure_of(fb);
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) grey[y * f.width + x] = figure_lit(fb, f, x, y) ? 0 : 255;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(f.width);
    image.height = static_cast<png_uint_32>(f.height);
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, grey, 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    bytes.assign(size, '\0');
    bool ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, grey, 0, nullptr) != 0;
    png_image_free(&image);
    bytes.resize(ok ? size : 0);
    return ok;
}

std::string sixel_image(const Framebuffer& fb, int row_repeat)
{
    if (row_repeat < 1) row_repeat = 1;
    return sixel_image_sized(fb, fb.width, fb.height * row_repeat);
}

void sixel_picture_size(const Framebuffer& fb, int rows, int columns, int pixel_width,
                        int pixel_height, int& width, int& height)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    const int cell_width =
        pixel_width > 0 ? std::max(pixel_width / columns, 1) : DEFAULT_CELL_WIDTH;
    const int cell_height =
        pixel_height > 0 ? std::max(pixel_height / rows, 1) : DEFAULT_CELL_HEIGHT;
    // The window less its last row, where the cursor goes after the image,
    // and at most the largest image.
    const long room_width = std::min(long{columns} * cell_width, long{SIXEL_MAX_PIXELS});
    const long room_height =
        std::min(long{std::max(rows - 1, 1)} * cell_height, long{SIXEL_MAX_PIXELS});
    const long own_width = fb.width;
    const long own_height = long{fb.height} * (fb.height < DOUBLED_ROWS_BELOW ? 2 : 1);
    // The largest size of the picture's proportions in the room, up or down.
    long w = room_width;
    long h = own_height * room_width / own_width;
    if (h > room_height) {
        h = room_height;
        w = own_width * room_height / own_height;
    }
    width = static_cast<int>(std::max(w, 1L));
    height = static_cast<int>(std::max(h, 1L));
}

std::string sixel_image_sized(const Framebuffer& fb, int width, int height)
{
    width = std::clamp(width, 1, SIXEL_MAX_SIZE_FACTOR * FRAMEBUFFER_MAX_WIDTH);
    height = std::clamp(height, 1, SIXEL_MAX_SIZE_FACTOR * FRAMEBUFFER_MAX_HEIGHT);
    // An image pixel is set when any picture pixel under it is, so that thin
    // lines and the text stay when the picture is made smaller; made larger,
    // each picture pixel covers the image pixels over it.
    auto source_span = [](int index, int size, int source_size, int& from, int& to) {
        from = static_cast<int>(static_cast<long>(index) * source_size / size);
        to = static_cast<int>(static_cast<long>(index + 1) * source_size / size);
        if (to <= from) to = from + 1;
    };
    auto image_pixel = [&](int x, int y) {
        int left = 0, right = 0, top = 0, bottom = 0;
        source_span(x, width, fb.width, left, right);
        source_span(y, height, fb.height, top, bottom);
        for (int sy = top; sy < bottom; ++sy) {
            for (int sx = left; sx < right; ++sx) {
                if (lit(fb, sx, sy)) return true;
            }
        }
        return false;
    };
    std::string out = "\x1bP0;1;0q\"1;1;";
    append_number(out, width);
    out += ';';
    append_number(out, height);
    out += "#0;2;0;0;0#1;2;100;100;100";
    static int bits_of_column[SIXEL_MAX_SIZE_FACTOR * FRAMEBUFFER_MAX_WIDTH];
    for (int band = 0; band < height; band += SIXEL_BAND) {
        // The background too is painted in the image's own rows only: a
        // terminal may take painted rows below the height as part of the
        // image, which then reaches the last row and scrolls the screen.
        const int band_rows = std::min(SIXEL_BAND, height - band);
        out += "#0!";
        append_number(out, width);
        out += static_cast<char>(63 + (1 << band_rows) - 1);
        out += "$#1";
        for (int column = 0; column < width; ++column) {
            int bits = 0;
            for (int k = 0; k < SIXEL_BAND && band + k < height; ++k) {
                if (image_pixel(column, band + k)) bits |= 1 << k;
            }
            bits_of_column[column] = bits;
        }
        int x = 0;
        while (x < width) {
            const int bits = bits_of_column[x];
            int run = 1;
            while (x + run < width && bits_of_column[x + run] == bits) ++run;
            const char c = static_cast<char>(63 + bits);
            if (run >= SIXEL_MIN_RUN) {
                out += '!';
                append_number(out, run);
                out += c;
            } else {
                out.append(static_cast<std::size_t>(run), c);
            }
            x += run;
        }
        // No graphics new line after the last band: it would move the
        // cursor below the image, and from the last row the screen would scroll.
        if (band + SIXEL_BAND < height) out += '-';
    }
    out += "\x1b\\";
    return out;
}

namespace {

// The most blanks between two words of one text.
constexpr int TEXT_MAX_GAP = 2;
// The largest text picture: a window of up to six times the DOS screen.
constexpr int TEXT_PICTURE_MAX_ROWS = 150;
constexpr int TEXT_PICTURE_MAX_COLUMNS = 480;

// The cells of a text picture: their braille dots, whether a point or a line
// (an axis) shows in them, whether a text holds them, and what each shows.
struct TextCells {
    int bits[TEXT_PICTURE_MAX_ROWS][TEXT_PICTURE_MAX_COLUMNS];
    bool point[TEXT_PICTURE_MAX_ROWS][TEXT_PICTURE_MAX_COLUMNS];
    bool line[TEXT_PICTURE_MAX_ROWS][TEXT_PICTURE_MAX_COLUMNS];
    bool taken[TEXT_PICTURE_MAX_ROWS][TEXT_PICTURE_MAX_COLUMNS];
    char32_t shown[TEXT_PICTURE_MAX_ROWS][TEXT_PICTURE_MAX_COLUMNS];
};

// The size of a text picture and the parts of the picture its rows show. The
// rows of the picture's own cells from `kept_first` to the last (the labels
// under the lowest line, and the prompt) keep a row each at the bottom; the
// rows above them are scaled into `body_rows`.
struct TextLayout {
    int rows = 0;
    int columns = 0;
    int native_rows = 0;
    int native_columns = 0;
    int kept_first = 0;
    int body_rows = 0;
    int body_height = 0;  // the pixels of the scaled rows, from the top
    int width = 0;
};

// The window's size where it is smaller than the picture's own cells; where
// it is larger in both ways, the largest size of the same proportions that fits.
void text_picture_grid(TextLayout& l, int rows, int columns)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (rows >= l.native_rows && columns >= l.native_columns) {
        if (long{rows} * l.native_columns <= long{columns} * l.native_rows) {
            columns = rows * l.native_columns / l.native_rows;
        } else {
            rows = columns * l.native_rows / l.native_columns;
        }
    } else {
        rows = std::min(rows, l.native_rows);
        columns = std::min(columns, l.native_columns);
    }
    l.rows = std::min(rows, TEXT_PICTURE_MAX_ROWS);
    l.columns = std::min(columns, TEXT_PICTURE_MAX_COLUMNS);
}

// The first row of cells below the lowest line pixel, which is kept whole
// with the rows under it (the prompt's at least), when the window has a row
// for each of them and one more.
int first_kept_row(const Framebuffer& fb, const TextLayout& l)
{
    const int prompt_row = l.native_rows - 1;
    int lowest = -1;
    for (int y = std::min(fb.height, prompt_row * GLYPH_SIZE) - 1; y >= 0 && lowest < 0; --y) {
        for (int x = 0; x < fb.width; ++x) {
            if (fb_line_pixel(fb, x, y)) {
                lowest = y;
                break;
            }
        }
    }
    const int first = lowest < 0 ? prompt_row : std::min(lowest / GLYPH_SIZE + 1, prompt_row);
    return l.rows > l.native_rows - first ? first : prompt_row;
}

// The pixel rows that dot row `dot` (0..3) of grid row `row` shows.
void dot_rows(const TextLayout& l, int row, int dot, int& top, int& bottom)
{
    if (row < l.body_rows) {
        const int dots = l.body_rows * CELL_DOT_ROWS;
        top = (row * CELL_DOT_ROWS + dot) * l.body_height / dots;
        bottom = (row * CELL_DOT_ROWS + dot + 1) * l.body_height / dots;
    } else {
        top = (l.kept_first + row - l.body_rows) * GLYPH_SIZE + dot * GLYPH_SIZE / CELL_DOT_ROWS;
        bottom = top + GLYPH_SIZE / CELL_DOT_ROWS;
    }
    if (bottom <= top) bottom = top + 1;
}

void dot_columns(const TextLayout& l, int column, int dot, int& left, int& right)
{
    const int dots = l.columns * CELL_DOT_COLUMNS;
    left = (column * CELL_DOT_COLUMNS + dot) * l.width / dots;
    right = (column * CELL_DOT_COLUMNS + dot + 1) * l.width / dots;
    if (right <= left) right = left + 1;
}

// What the pixels of a rectangle hold: a drawn pixel that is neither text nor
// (when the points are drawn as markers) a point's, a point's pixel, a line's pixel.
struct Sample {
    bool drawn = false;
    bool point = false;
    bool line = false;
};

Sample sample_pixels(const Framebuffer& fb, int left, int top, int right, int bottom, bool markers)
{
    Sample s;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const bool point = fb_point_pixel(fb, x, y);
            if (fb_pixel(fb, x, y) != 0 && !fb_text_pixel(fb, x, y) && !(markers && point))
                s.drawn = true;
            s.point = s.point || point;
            s.line = s.line || fb_line_pixel(fb, x, y);
        }
    }
    return s;
}

// The braille dots of every cell: a dot for each part of the picture with a
// graphics pixel; the points come later, as markers.
void draw_dots(const Framebuffer& fb, const TextLayout& l, TextCells& cells)
{
    const bool markers = !fb.markers_overflowed;
    for (int row = 0; row < l.rows; ++row) {
        for (int column = 0; column < l.columns; ++column) {
            int bits = 0;
            bool point = false;
            bool line = false;
            for (int dy = 0; dy < CELL_DOT_ROWS; ++dy) {
                int top = 0, bottom = 0;
                dot_rows(l, row, dy, top, bottom);
                for (int dx = 0; dx < CELL_DOT_COLUMNS; ++dx) {
                    int left = 0, right = 0;
                    dot_columns(l, column, dx, left, right);
                    const Sample s = sample_pixels(fb, left, top, right, bottom, markers);
                    if (s.drawn) bits |= BRAILLE_BITS[dy][dx];
                    point = point || (!markers && s.point);
                    line = line || s.line;
                }
            }
            cells.bits[row][column] = bits;
            cells.point[row][column] = point;
            cells.line[row][column] = line;
            cells.taken[row][column] = false;
        }
    }
}

// The dot row of a pixel row, or -1 when no row of the picture shows it.
int dot_row_of(const TextLayout& l, int y)
{
    if (y < l.body_height) return y * l.body_rows * CELL_DOT_ROWS / l.body_height;
    const int kept = y / GLYPH_SIZE - l.kept_first;
    if (kept < 0 || l.body_rows + kept >= l.rows) return -1;
    return (l.body_rows + kept) * CELL_DOT_ROWS + (y % GLYPH_SIZE) * CELL_DOT_ROWS / GLYPH_SIZE;
}

void set_dot(const TextLayout& l, TextCells& cells, int dot_x, int dot_y)
{
    if (dot_x < 0 || dot_y < 0) return;
    if (dot_x >= l.columns * CELL_DOT_COLUMNS || dot_y >= l.rows * CELL_DOT_ROWS) return;
    const int row = dot_y / CELL_DOT_ROWS;
    const int column = dot_x / CELL_DOT_COLUMNS;
    cells.bits[row][column] |= BRAILLE_BITS[dot_y % CELL_DOT_ROWS][dot_x % CELL_DOT_COLUMNS];
    cells.point[row][column] = true;
}

// The points, of the same size at every scale: an observation (a circle with
// its centre) as a plus of five dots, a predicted value (a circle alone) as a
// ring of eight dots around an empty centre, a lone pixel as one dot.
void draw_markers(const Framebuffer& fb, const TextLayout& l, TextCells& cells)
{
    if (fb.markers_overflowed) return;
    for (int k = 0; k < fb.marker_count; ++k) {
        const Marker& m = fb.markers[k];
        const int dot_y = dot_row_of(l, m.y);
        if (dot_y < 0) continue;
        const int dot_x = m.x * l.columns * CELL_DOT_COLUMNS / l.width;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const bool centre = dx == 0 && dy == 0;
                const bool cross = dx == 0 || dy == 0;
                const bool wanted = m.radius == 0 ? centre : m.centre ? cross : !centre;
                if (wanted) set_dot(l, cells, dot_x + dx, dot_y + dy);
            }
        }
    }
}

// The grid row of a text on the picture's row of cells `native_row`.
int text_row(const TextLayout& l, int native_row)
{
    if (native_row >= l.kept_first) return l.body_rows + native_row - l.kept_first;
    const int centre = native_row * GLYPH_SIZE + GLYPH_SIZE / 2;
    return std::min(centre * l.body_rows / l.body_height, l.body_rows - 1);
}

// Whether the text's cells are free: no other text, no point and no line in them.
bool text_fits(const TextLayout& l, const TextCells& cells, int row, int column, int length)
{
    if (row < 0 || row >= l.rows || column < 0 || column + length > l.columns) return false;
    for (int k = 0; k < length; ++k) {
        const int c = column + k;
        if (cells.taken[row][c] || cells.point[row][c] || cells.line[row][c]) return false;
    }
    return true;
}

void put_text(TextCells& cells, const unsigned char* codes, int length, int row, int column)
{
    for (int k = 0; k < length; ++k) {
        cells.taken[row][column + k] = true;
        // A blank between words is a blank, also where the text lies on the frame.
        cells.shown[row][column + k] = codes[k] != 0 ? cp437_to_unicode(codes[k]) : U' ';
    }
}

// Whether the picture's cell right of a text's last one holds a line.
bool ends_at_line(const Framebuffer& fb, int native_row, int end)
{
    for (int y = native_row * GLYPH_SIZE; y < (native_row + 1) * GLYPH_SIZE; ++y) {
        for (int x = (end + 1) * GLYPH_SIZE; x < (end + 2) * GLYPH_SIZE; ++x) {
            if (fb_line_pixel(fb, x, y)) return true;
        }
    }
    return false;
}

// One text of the picture's row of cells `native_row`, from `start` to `end`:
// at its own row of the grid, or the row below or above when that is taken,
// either where its first character falls or where its last one does (this
// first for a text beside a line). A text
// that fits nowhere is left out whole; the prompt (the last row) always
// stays, cut to the width of the window when it is wider.
void place_text(const Framebuffer& fb, const TextLayout& l, TextCells& cells,
                const unsigned char* codes, int native_row, int start, int end)
{
    int length = end - start + 1;
    if (native_row == l.native_rows - 1) {
        length = std::min(length, l.columns);
        const int column = std::min(start * l.columns / l.native_columns, l.columns - length);
        put_text(cells, codes + start, length, l.rows - 1, column);
        return;
    }
    if (l.body_rows == 0 || length > l.columns) return;
    const int row = text_row(l, native_row);
    const int first = std::min(start * l.columns / l.native_columns, l.columns - length);
    const int last = std::max((end + 1) * l.columns / l.native_columns - length, 0);
    // A text that ends beside a line (a label at its axis) stays beside it.
    const bool at_line = ends_at_line(fb, native_row, end);
    const int own_rows = row < l.body_rows ? 3 : 1;
    const int row_choices[3] = {row, row + 1 < l.body_rows ? row + 1 : -1, row - 1};
    for (int r = 0; r < own_rows; ++r) {
        for (int column : {at_line ? last : first, at_line ? first : last}) {
            if (!text_fits(l, cells, row_choices[r], column, length)) continue;
            put_text(cells, codes + start, length, row_choices[r], column);
            return;
        }
    }
}

// The texts, the lowest first: the prompt, the axis labels, the title, the
// status lines. A text is a run of characters with at most two blanks between
// them (the words of a title, a name and a date), so that it goes whole or not at all.
void place_texts(const Framebuffer& fb, const TextLayout& l, TextCells& cells)
{
    for (int native_row = std::min(l.native_rows, TEXT_CELL_ROWS) - 1; native_row >= 0;
         --native_row) {
        const unsigned char* codes = fb.text_cells[native_row];
        int start = 0;
        while (start < l.native_columns) {
            if (codes[start] == 0) {
                ++start;
                continue;
            }
            int end = start;
            for (int gap = 1; gap <= TEXT_MAX_GAP + 1 && end + gap < l.native_columns; ++gap) {
                if (codes[end + gap] == 0) continue;
                end += gap;
                gap = 0;
            }
            place_text(fb, l, cells, codes, native_row, start, end);
            start = end + 1;
        }
    }
}

}  // namespace

std::string text_picture(const Framebuffer& fb, int rows, int columns)
{
    TextLayout l;
    l.native_rows = std::min((fb.height + GLYPH_SIZE - 1) / GLYPH_SIZE, TEXT_CELL_ROWS);
    l.native_columns = std::min((fb.width + GLYPH_SIZE - 1) / GLYPH_SIZE, TEXT_CELL_COLUMNS);
    l.width = l.native_columns * GLYPH_SIZE;
    text_picture_grid(l, rows, columns);
    l.kept_first = first_kept_row(fb, l);
    l.body_rows = l.rows - (l.native_rows - l.kept_first);
    if (l.body_rows < 0) l.body_rows = 0;
    l.body_height = l.kept_first * GLYPH_SIZE;

    static TextCells cells;
    draw_dots(fb, l, cells);
    draw_markers(fb, l, cells);
    for (int row = 0; row < l.rows; ++row) {
        for (int column = 0; column < l.columns; ++column) {
            const int bits = cells.bits[row][column];
            cells.shown[row][column] =
                bits == 0 ? U' ' : static_cast<char32_t>(BRAILLE_BASE + bits);
        }
    }
    place_texts(fb, l, cells);

    std::string out;
    for (int row = 0; row < l.rows; ++row) {
        for (int column = 0; column < l.columns; ++column)
            append_utf8(out, cells.shown[row][column]);
        out += '\n';
    }
    return out;
}

std::string numbered_picture_path(const std::string& path, int number)
{
    if (number <= 1) return path;
    const std::size_t slash = path.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    // A dot that starts the name (".png") is part of the name, not an extension.
    if (dot == std::string::npos || dot <= name_start) dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

std::string system_error_text(int error_number)
{
    char buffer[256];
    return std::string(strerror_r(error_number, buffer, sizeof buffer));
}

bool attributes_announce_sixel(std::string_view attributes)
{
    std::size_t start = 0;
    if (!attributes.empty() && attributes[0] == '?') start = 1;
    while (start <= attributes.size()) {
        std::size_t end = attributes.find(';', start);
        if (end == std::string_view::npos) end = attributes.size();
        if (attributes.substr(start, end - start) == "4") return true;
        start = end + 1;
    }
    return false;
}
