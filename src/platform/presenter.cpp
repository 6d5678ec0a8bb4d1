// The presenters of the graphics screen.
//
// Escape sequences written to the terminal for a picture (terminal mode only):
//   ESC [ ? 25 l            DECTCEM: cursor hidden while the picture is shown
//   ESC [ r                 DECSTBM: the whole screen, so that nothing of the
//                           picture is held in the dialogue window
//   ESC [ 0 ; 97 ; 40 m     SGR: white on black for a text picture
//   ESC [ row ; 1 H         CUP: the start of each row of a text picture, and
//                           the top-left corner for a sixel image
//   ESC [ 2 J               ED: erases the picture (before and after)
//   ESC P 0 ; 1 ; 0 q ... ESC \   a sixel image: 1:1 aspect, unset pixels left alone
// A picture is scaled down to a window smaller than itself, and drawn again
// when the window is resized while it is shown. After the picture the console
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
constexpr int TERMINAL_PICTURE_ROWS = 25;
constexpr int TERMINAL_PICTURE_COLUMNS = 80;
constexpr int DEFAULT_CELL_WIDTH = 8;
constexpr int DEFAULT_CELL_HEIGHT = 16;
// The braille dot bits, by dot row (0..3) and dot column (0..1).
constexpr int BRAILLE_BITS[CELL_DOT_ROWS][CELL_DOT_COLUMNS] = {
    {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
// A CGA picture's rows are doubled on a sixel terminal, so that it keeps its shape.
constexpr int DOUBLED_ROWS_BELOW = 240;

bool lit(const Framebuffer& fb, int x, int y) { return fb_pixel(fb, x, y) != 0 || fb_text_pixel(fb, x, y); }

bool ends_with_png(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".png";
}

void append_number(std::string& text, long value) { text += std::to_string(value); }

// Whether any set pixel of the block (graphics pixels only) lies in the
// rectangle, and whether one of them belongs to a point.
bool any_graphics_pixel(const Framebuffer& fb, int left, int top, int width, int height, bool& point)
{
    bool any = false;
    point = false;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            if (fb_pixel(fb, x, y) != 0 && !fb_text_pixel(fb, x, y)) any = true;
            if (fb_point_pixel(fb, x, y)) point = true;
        }
    }
    return any;
}

// The picture on the terminal now, drawn again after a resize.
struct ShownPicture {
    const Presenter* presenter = nullptr;
    const Framebuffer* fb = nullptr;
};
ShownPicture g_shown;

// The picture scaled to the window (never enlarged), its prompt included.
void draw_on_terminal(const Presenter& presenter, const Framebuffer& fb)
{
    int rows = 0;
    int columns = 0;
    con_terminal_size(rows, columns);
    if (presenter.kind == PresenterKind::Sixel) {
        int pixel_width = 0;
        int pixel_height = 0;
        con_terminal_pixels(pixel_width, pixel_height);
        int width = 0;
        int height = 0;
        sixel_picture_size(fb, rows, columns, pixel_width, pixel_height, width, height);
        std::string out = "\x1b[?25l\x1b[r\x1b[0m\x1b[2J\x1b[1;1H";
        out += sixel_image_sized(fb, width, height);
        con_write_raw(out);
        return;
    }
    std::string picture = text_picture(fb, std::min(rows, TERMINAL_PICTURE_ROWS),
                                       std::min(columns, TERMINAL_PICTURE_COLUMNS));
    std::string out = "\x1b[?25l\x1b[r\x1b[0;97;40m\x1b[2J";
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
    if (g_shown.presenter != nullptr && g_shown.fb != nullptr) draw_on_terminal(*g_shown.presenter, *g_shown.fb);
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
    case PresenterKind::None:
        break;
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
    if (presenter.kind != PresenterKind::Sixel && presenter.kind != PresenterKind::Text) return;
    con_set_picture_redraw(nullptr);
    g_shown = ShownPicture{};
    con_write_raw("\x1b[0m\x1b[2J");
    con_redraw();
}

std::string pbm_image(const Framebuffer& fb)
{
    std::string bytes = "P4\n";
    append_number(bytes, fb.width);
    bytes += ' ';
    append_number(bytes, fb.height);
    bytes += '\n';
    const int row_bytes = (fb.width + 7) / 8;
    for (int y = 0; y < fb.height; ++y) {
        for (int b = 0; b < row_bytes; ++b) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = b * 8 + bit;
                if (x < fb.width && lit(fb, x, y)) byte |= static_cast<unsigned char>(0x80 >> bit);
            }
            bytes.push_back(static_cast<char>(byte));
        }
    }
    return bytes;
}

bool png_file_image(const Framebuffer& fb, std::string& bytes)
{
    static unsigned char grey[FRAMEBUFFER_MAX_WIDTH * FRAMEBUFFER_MAX_HEIGHT];
    for (int y = 0; y < fb.height; ++y) {
        for (int x = 0; x < fb.width; ++x) grey[y * fb.width + x] = lit(fb, x, y) ? 0 : 255;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(fb.width);
    image.height = static_cast<png_uint_32>(fb.height);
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

void sixel_picture_size(const Framebuffer& fb, int rows, int columns, int pixel_width, int pixel_height,
                        int& width, int& height)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    const int cell_width = pixel_width > 0 ? std::max(pixel_width / columns, 1) : DEFAULT_CELL_WIDTH;
    const int cell_height = pixel_height > 0 ? std::max(pixel_height / rows, 1) : DEFAULT_CELL_HEIGHT;
    const int room_width = columns * cell_width;
    const int room_height = std::max(rows - 1, 1) * cell_height;
    width = fb.width;
    height = fb.height * (fb.height < DOUBLED_ROWS_BELOW ? 2 : 1);
    if (width > room_width) {
        height = height * room_width / width;
        width = room_width;
    }
    if (height > room_height) {
        width = width * room_height / height;
        height = room_height;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
}

std::string sixel_image_sized(const Framebuffer& fb, int width, int height)
{
    width = std::clamp(width, 1, SIXEL_MAX_SIZE_FACTOR * FRAMEBUFFER_MAX_WIDTH);
    height = std::clamp(height, 1, SIXEL_MAX_SIZE_FACTOR * FRAMEBUFFER_MAX_HEIGHT);
    // An image pixel is set when any picture pixel under it is, so that thin
    // lines and the text stay when the picture is made smaller.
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
        out += "#0!";
        append_number(out, width);
        out += "~$#1";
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
        out += '-';
    }
    out += "\x1b\\";
    return out;
}

namespace {

// The cells of a text picture: what each shows, whether a point of the
// diagram falls in it, and whether a text holds it.
struct TextCells {
    char32_t shown[TEXT_CELL_ROWS][TEXT_CELL_COLUMNS];
    bool point[TEXT_CELL_ROWS][TEXT_CELL_COLUMNS];
    bool taken[TEXT_CELL_ROWS][TEXT_CELL_COLUMNS];
};

// The size of a text picture and of the screen it shows.
struct TextLayout {
    int rows = 0;
    int columns = 0;
    int native_rows = 0;
    int native_columns = 0;
    int body_rows = 0;    // the rows above the prompt's
    int body_height = 0;  // the pixels they show
    int width = 0;
};

// The braille dots of every cell: a dot for each part of the screen that has
// a graphics pixel.
void draw_dots(const Framebuffer& fb, const TextLayout& l, TextCells& cells)
{
    for (int row = 0; row < l.rows; ++row) {
        for (int column = 0; column < l.columns; ++column) {
            int bits = 0;
            bool any_point = false;
            for (int dy = 0; dy < CELL_DOT_ROWS; ++dy) {
                int top = 0;
                int bottom = 0;
                if (row < l.body_rows) {
                    top = (row * CELL_DOT_ROWS + dy) * l.body_height / (l.body_rows * CELL_DOT_ROWS);
                    bottom = (row * CELL_DOT_ROWS + dy + 1) * l.body_height / (l.body_rows * CELL_DOT_ROWS);
                } else {
                    top = l.body_height + dy * GLYPH_SIZE / CELL_DOT_ROWS;
                    bottom = top + GLYPH_SIZE / CELL_DOT_ROWS;
                }
                for (int dx = 0; dx < CELL_DOT_COLUMNS; ++dx) {
                    const int left = (column * CELL_DOT_COLUMNS + dx) * l.width / (l.columns * CELL_DOT_COLUMNS);
                    const int right = (column * CELL_DOT_COLUMNS + dx + 1) * l.width / (l.columns * CELL_DOT_COLUMNS);
                    bool dot_point = false;
                    if (any_graphics_pixel(fb, left, top, right - left, bottom - top, dot_point)) {
                        bits |= BRAILLE_BITS[dy][dx];
                    }
                    any_point = any_point || dot_point;
                }
            }
            cells.shown[row][column] = bits == 0 ? U' ' : static_cast<char32_t>(BRAILLE_BASE + bits);
            cells.point[row][column] = any_point;
            cells.taken[row][column] = false;
        }
    }
}

// The texts, the lowest first: the prompt, the axis labels, the title, the
// status lines. A text whose place a more important one holds already is
// left out; no character covers a point.
void place_texts(const Framebuffer& fb, const TextLayout& l, TextCells& cells)
{
    for (int native_row = std::min(l.native_rows, TEXT_CELL_ROWS) - 1; native_row >= 0; --native_row) {
        int row = l.rows - 1;
        if (native_row < l.native_rows - 1) {
            if (l.body_rows == 0) continue;
            row = std::min((native_row * GLYPH_SIZE + GLYPH_SIZE / 2) * l.body_rows / l.body_height, l.body_rows - 1);
        }
        const unsigned char* codes = fb.text_cells[native_row];
        int start = 0;
        while (start < l.native_columns) {
            if (codes[start] == 0) {
                ++start;
                continue;
            }
            // One text: characters with single blanks between them.
            int end = start;
            while (end + 1 < l.native_columns &&
                   (codes[end + 1] != 0 || (end + 2 < l.native_columns && codes[end + 2] != 0))) {
                ++end;
            }
            const int length = std::min(end - start + 1, l.columns);
            int column = start * l.columns / l.native_columns;
            if (column + length > l.columns) column = l.columns - length;
            bool free = true;
            for (int k = 0; k < length; ++k) free = free && !cells.taken[row][column + k];
            if (free) {
                for (int k = 0; k < length; ++k) {
                    cells.taken[row][column + k] = true;
                    // A blank between words is a blank, also where the text lies on a line.
                    const unsigned char code = codes[start + k];
                    if (!cells.point[row][column + k]) {
                        cells.shown[row][column + k] = code != 0 ? cp437_to_unicode(code) : U' ';
                    }
                }
            }
            start = end + 1;
        }
    }
}

}  // namespace

std::string text_picture(const Framebuffer& fb, int rows, int columns)
{
    TextLayout l;
    l.native_rows = (fb.height + GLYPH_SIZE - 1) / GLYPH_SIZE;
    l.native_columns = std::min((fb.width + GLYPH_SIZE - 1) / GLYPH_SIZE, TEXT_CELL_COLUMNS);
    l.rows = std::clamp(rows, 1, std::min(l.native_rows, TEXT_CELL_ROWS));
    l.columns = std::clamp(columns, 1, l.native_columns);
    // The last row of cells (the prompt's) is kept as it is; the rows above it
    // are scaled into the rows that remain.
    l.body_rows = l.rows - 1;
    l.body_height = (l.native_rows - 1) * GLYPH_SIZE;
    l.width = l.native_columns * GLYPH_SIZE;

    static TextCells cells;
    draw_dots(fb, l, cells);
    place_texts(fb, l, cells);

    std::string out;
    for (int row = 0; row < l.rows; ++row) {
        for (int column = 0; column < l.columns; ++column) append_utf8(out, cells.shown[row][column]);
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
