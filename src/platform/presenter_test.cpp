// The picture formats of the presenters, read back independently: the
// bitmap by its bits, the PNG through libpng, the sixel image by decoding its
// bands, the text picture by its characters.

#include "platform/presenter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

// One static framebuffer serves the whole file: every call restarts it at the given size, so a
// reference kept from an earlier call shows the new picture. A test must finish with one picture
// before it starts the next.
Framebuffer& sample(int width, int height)
{
    static Framebuffer fb;
    fb_start(fb, width, height, 1, 100);
    return fb;
}

// A picture with a few set pixels at awkward places.
struct Dot {
    int x, y;
};
// Chosen for the edges of the formats: x 7 and 8 lie on either side of a byte boundary, y 5 and 6
// on either side of a sixel band boundary, (19, 6) is in the last column, and row 12 is alone in
// the third band.
const std::vector<Dot> DOTS = {{0, 0}, {7, 0}, {8, 1}, {18, 5}, {19, 6}, {0, 11}, {3, 12}};

// The default width is no multiple of 8 and the default height no multiple of 6, so the last byte
// of a bitmap row and the last sixel band are only partly used. Another size must still hold every
// dot.
Framebuffer& dotted(int width = 20, int height = 13)
{
    Framebuffer& fb = sample(width, height);
    for (Dot d : DOTS) fb_put_pixel(fb, d.x, d.y, 1);
    return fb;
}

// The expected value comes from the list and not from the framebuffer, so a fault in storing
// pixels cannot hide one in writing them.
bool is_dot(int x, int y)
{
    for (Dot d : DOTS) {
        if (d.x == x && d.y == y) return true;
    }
    return false;
}

TEST(PbmImage, HeaderAndPackedRowsWithSetPixelsAsOnes)
{
    Framebuffer& fb = dotted();
    std::string image = pbm_image(fb);
    const std::string header = "P4\n20 13\n";
    ASSERT_EQ(image.rfind(header, 0), 0u);
    ASSERT_EQ(image.size(), header.size() + 3 * 13);
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 24; ++x) {
            unsigned char byte = static_cast<unsigned char>(
                image[header.size() + static_cast<std::size_t>(y * 3 + x / 8)]);
            bool bit = (byte >> (7 - x % 8)) & 1;
            EXPECT_EQ(bit, x < 20 && is_dot(x, y)) << x << "," << y;
        }
    }
}

// An image file holds the figure area only, with square pixels: the rows of
// a picture whose pixels are twice as tall as wide are written twice.
TEST(PbmImage, TheFigureAreaWithSquarePixels)
{
    struct Case {
        int aspect_percent;
        int want_height;
    };
    for (Case c : {Case{100, 6}, Case{200, 12}}) {
        static Framebuffer fb;
        fb_start(fb, 20, 13, 1, c.aspect_percent);
        fb_put_pixel(fb, 3, 2, 1);   // outside the figure
        fb_put_pixel(fb, 5, 4, 1);   // its first row
        fb_put_pixel(fb, 16, 9, 1);  // its last row
        fb_set_viewport(fb, 2, 4, 19, 12, true);
        fb_set_figure_area(fb, 0, 0, 15, 5);  // x 2..17, y 4..9
        const std::string image = pbm_image(fb);
        const std::string header = "P4\n16 " + std::to_string(c.want_height) + "\n";
        ASSERT_EQ(image.rfind(header, 0), 0u) << c.aspect_percent;
        ASSERT_EQ(image.size(), header.size() + 2 * static_cast<std::size_t>(c.want_height));
        const int repeat = c.want_height / 6;
        for (int y = 0; y < c.want_height; ++y) {
            for (int x = 0; x < 16; ++x) {
                const unsigned char byte =
                    static_cast<unsigned char>(image[header.size() + 2 * y + x / 8]);
                const bool bit = (byte >> (7 - x % 8)) & 1;
                const int source_y = 4 + y / repeat;
                const bool want = (x + 2 == 5 && source_y == 4) || (x + 2 == 16 && source_y == 9);
                EXPECT_EQ(bit, want) << x << "," << y << " aspect " << c.aspect_percent;
            }
        }
        std::string png;
        ASSERT_TRUE(png_file_image(fb, png));
        png_image read;
        std::memset(&read, 0, sizeof read);
        read.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size()));
        EXPECT_EQ(read.width, 16u);
        EXPECT_EQ(read.height, static_cast<unsigned>(c.want_height));
        png_image_free(&read);
    }
}

TEST(PngImage, ReadsBackWithLibpngAsBlackOnWhite)
{
    Framebuffer& fb = dotted();
    // Characters are read back through fb_text_pixel, apart from the plain pixels, so this checks
    // that the image merges both.
    fb_text(fb, 10, 4, "x", 1);
    std::string bytes;
    ASSERT_TRUE(png_file_image(fb, bytes));
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    // Set after the header is read, since that call fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which computes the buffer from it: one byte per pixel here.
    image.format = PNG_FORMAT_GRAY;
    ASSERT_EQ(image.width, 20u);
    ASSERT_EQ(image.height, 13u);
    std::vector<unsigned char> grey(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the index y * 20 + x below depends
    // on.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr));
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 20; ++x) {
            bool set = fb_pixel(fb, x, y) != 0 || fb_text_pixel(fb, x, y);
            EXPECT_EQ(grey[static_cast<std::size_t>(y * 20 + x)], set ? 0 : 255) << x << "," << y;
        }
    }
}

// Decodes the pixels of a sixel image made of the two colour registers 0 and 1.
std::vector<std::vector<bool>> decode_sixel(const std::string& s, int width, int height)
{
    std::vector<std::vector<bool>> pixels(static_cast<std::size_t>(height),
                                          std::vector<bool>(static_cast<std::size_t>(width)));
    std::size_t i = s.find("#1;2;100;100;100");
    if (i == std::string::npos) return pixels;
    i += std::strlen("#1;2;100;100;100");
    int band = 0;
    int x = 0;
    int colour = 0;
    while (i < s.size() && s[i] != '\x1b') {
        char c = s[i];
        int repeat = 1;
        if (c == '#') {
            colour = s[i + 1] - '0';
            i += 2;
            continue;
        }
        if (c == '$') {
            x = 0;
            ++i;
            continue;
        }
        if (c == '-') {
            x = 0;
            band += 6;
            ++i;
            continue;
        }
        if (c == '!') {
            std::size_t used = 0;
            repeat = std::stoi(s.substr(i + 1), &used);
            i += 1 + used;
            c = s[i];
        }
        int bits = c - 63;
        for (int r = 0; r < repeat; ++r, ++x) {
            for (int k = 0; k < 6; ++k) {
                if (colour == 1 && (bits & (1 << k)) != 0 && band + k < height && x < width) {
                    pixels[static_cast<std::size_t>(band + k)][static_cast<std::size_t>(x)] = true;
                }
            }
        }
        ++i;
    }
    return pixels;
}

TEST(SixelImage, BandsOfSixRowsWithRowsRepeated)
{
    for (int repeat : {1, 2}) {
        Framebuffer& fb = dotted();
        std::string s = sixel_image(fb, repeat);
        const int height = 13 * repeat;
        EXPECT_EQ(s.rfind("\x1bP0;1;0q\"1;1;20;" + std::to_string(height), 0), 0u);
        EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
        // No graphics new line after the last band: the cursor stays on the image.
        EXPECT_NE(s[s.size() - 3], '-');
        std::vector<std::vector<bool>> pixels = decode_sixel(s, 20, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 20; ++x) {
                EXPECT_EQ(pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)],
                          is_dot(x, y / repeat))
                    << x << "," << y << " repeat " << repeat;
            }
        }
    }
}

// In code page 437 each character is one byte, so a byte index is a cell column. Every line, the
// last included, must end in "\n", because the next search starts just behind it.
std::vector<std::string> text_rows(const std::string& utf8)
{
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        rows.push_back(utf8_to_cp437(utf8.substr(start, end - start)));
        start = end + 1;
    }
    return rows;
}

TEST(TextPicture, CharactersInTheirCellsAndBrailleDotsElsewhere)
{
    Framebuffer& fb = sample(640, 200);
    fb_text(fb, 7, 9, "Hi \x8E", 1);      // top 9: cell row 1, cell column 1
    fb_put_pixel(fb, 16 + 5, 24 + 7, 1);  // cell (3, 2): dot column 1, dot row 3
    fb_put_pixel(fb, 40, 16, 1);          // cell (2, 5): dot (0, 0)
    fb_line(fb, 48, 16, 55, 23, 1);       // cell (2, 6): dots (0,0) (0,1) (1,2) (1,3)
    std::string picture = text_picture(fb, 25, 80);
    std::vector<std::string> raw;
    std::size_t start = 0;
    while (start < picture.size()) {
        std::size_t end = picture.find('\n', start);
        raw.push_back(picture.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(raw.size(), 25u);
    std::vector<std::string> rows = text_rows(picture);
    EXPECT_EQ(rows[1].substr(0, 5), " Hi \x8E") << "text, not dots, in the cells of the text";
    // Braille: U+2800 + bits, three UTF-8 bytes each; find the cells of row 2 and 3.
    auto cell = [&](int row, int column) {
        std::u32string cells;
        const std::string& line = raw[static_cast<std::size_t>(row)];
        std::size_t i = 0;
        int index = 0;
        while (i < line.size()) {
            unsigned char lead = static_cast<unsigned char>(line[i]);
            std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
            char32_t code = lead;
            if (length == 2) code = ((lead & 0x1F) << 6) | (line[i + 1] & 0x3F);
            if (length == 3)
                code = ((lead & 0x0F) << 12) | ((line[i + 1] & 0x3F) << 6) | (line[i + 2] & 0x3F);
            if (index++ == column) return code;
            i += length;
        }
        return char32_t{0};
    };
    EXPECT_EQ(cell(3, 2), char32_t{0x2800 + 0x80});
    EXPECT_EQ(cell(2, 5), char32_t{0x2800 + 0x01});
    EXPECT_EQ(cell(2, 6), char32_t{0x2800 + 0x01 + 0x02 + 0x20 + 0x80});
    EXPECT_EQ(cell(2, 7), U' ') << "an empty cell is a blank";
    EXPECT_EQ(text_rows(text_picture(fb, 10, 80)).size(), 10u);
}

// A decoded line of a text picture: one code point per cell.
std::u32string cells_of(const std::string& line)
{
    std::u32string cells;
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char lead = static_cast<unsigned char>(line[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        // Keeps the payload bits of the lead byte; each following byte then adds six. E2 A0 81
        // gives 2, then A0, then 2801 (hexadecimal).
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (line[i + k] & 0x3F);
        cells.push_back(code);
        i += length;
    }
    return cells;
}

// Keeps code points, unlike text_rows, so braille cells can be examined and the size of a row is
// its width in cells.
std::vector<std::u32string> picture_cells(const std::string& picture)
{
    std::vector<std::u32string> rows;
    for (std::size_t start = 0; start < picture.size();) {
        const std::size_t end = picture.find('\n', start);
        rows.push_back(cells_of(picture.substr(start, end - start)));
        start = end + 1;
    }
    return rows;
}

// A CGA picture like a diagram's: the frame, a title, labels, points and the prompt.
Framebuffer& diagram_like()
{
    Framebuffer& fb = sample(640, 200);
    fb_rectangle(fb, 0, 18, 640, 200, 1);
    fb_text(fb, 8, 20, "SCATTER DIAGRAM WITH VALUES PREDICTED BY THE MODEL", 1);
    fb_text(fb, 0, 29, "        10.000", 1);
    fb_text(fb, 0, 174, "         1.000", 1);
    fb_text(fb, 0, 183,
            "             1.000" + std::string(17, ' ') + "         X" + std::string(17, ' ') +
                "         5.000",
            1);
    fb_line(fb, 116, 29, 116, 178, 1);
    fb_line(fb, 116, 178, 608, 178, 1);
    for (int x : {120, 364, 608}) {
        for (int y : {29, 100, 178}) {
            fb_circle(fb, x, y, 3, 1);
            fb_put_pixel(fb, x, y, 1);
        }
    }
    fb_text(fb, 8, 192, "PRESS ANY KEY TO RETURN TO TEXT MODE", 1);
    return fb;
}

// At every window size smaller than 80 x 25 the picture has the window's rows
// and columns; in a larger window the largest size of the same proportions.
// The prompt is on its last row, and its points show as dots where they lie.
TEST(TextPicture, ScaledToTheWindowWithThePromptOnTheLastRow)
{
    struct Case {
        int rows, columns;
        int want_rows, want_columns;
    };
    const Case cases[] = {
        {25, 80, 25, 80}, {24, 80, 24, 80},  {40, 132, 40, 128}, {40, 120, 37, 120},
        {30, 80, 25, 80}, {25, 200, 25, 80}, {50, 160, 50, 160}, {10, 40, 10, 40},
        {20, 60, 20, 60}, {6, 37, 6, 37},    {2, 80, 2, 80},     {1, 80, 1, 80},
        {12, 20, 12, 20},
    };
    const std::u32string prompt = U"PRESS ANY KEY TO RETURN TO TEXT MODE";
    for (const Case& c : cases) {
        Framebuffer& fb = diagram_like();
        std::vector<std::u32string> rows = picture_cells(text_picture(fb, c.rows, c.columns));
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.want_rows))
            << c.rows << " x " << c.columns;
        for (const std::u32string& row : rows) {
            EXPECT_EQ(row.size(), static_cast<std::size_t>(c.want_columns))
                << c.rows << " x " << c.columns;
        }
        const std::u32string& last = rows.back();
        const std::u32string shown_prompt =
            prompt.substr(0, static_cast<std::size_t>(c.want_columns));
        EXPECT_NE(last.find(shown_prompt), std::u32string::npos) << c.rows << " x " << c.columns;
        if (c.want_rows < 4) continue;
        // Nine points: each shows as dots at its place of the picture (within
        // a cell). The rows above the x labels (the picture's 23 rows of cells
        // down to the axis) are scaled into all rows but the last two, which
        // keep the labels and the prompt.
        for (int x : {120, 364, 608}) {
            for (int y : {29, 100, 178}) {
                const int row = y * (c.want_rows - 2) / 184;
                const int column = x * c.want_columns / 640;
                bool dots = false;
                for (int r = std::max(row - 1, 0); r <= row + 1 && r + 1 < c.want_rows; ++r) {
                    for (int k = std::max(column - 1, 0); k <= column + 1 && k < c.want_columns;
                         ++k) {
                        const char32_t cell =
                            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
                        dots = dots || (cell > 0x2800 && cell <= 0x28FF);
                    }
                }
                EXPECT_TRUE(dots) << "point " << x << "," << y << " at " << c.rows << " x "
                                  << c.columns;
            }
        }
    }
}

TEST(TextPicture, AtItsOwnSizeTheTitleSitsOnTheFrameAndTheTopPointsShow)
{
    Framebuffer& fb = diagram_like();
    std::vector<std::u32string> rows = picture_cells(text_picture(fb, 25, 80));
    ASSERT_EQ(rows.size(), 25u);
    // The frame's top edge at y 18 falls in cell row 2 as well, and the title must win over it.
    EXPECT_EQ(rows[2].substr(1, 50), U"SCATTER DIAGRAM WITH VALUES PREDICTED BY THE MODEL");
    // The blanks before a label leave their cells to the frame.
    EXPECT_EQ(rows[4].substr(1, 13), U"       10.000");
    EXPECT_EQ(rows[22].substr(1, 13), U"        1.000");
    EXPECT_EQ(rows[24].substr(1, 36), U"PRESS ANY KEY TO RETURN TO TEXT MODE");
    // The columns are the points' x divided by 8 (120, 364, 608), and row 3 is 29 / 8.
    for (std::size_t column : {15u, 45u, 76u}) {
        EXPECT_TRUE(rows[3][column] > 0x2800 && rows[3][column] <= 0x28FF) << column;
    }
}

// A text whose cells hold a point or a line (an axis) goes whole to the row
// below, or above; the point and the line keep their dots.
TEST(TextPicture, ATextNeverCoversAPointOrALine)
{
    Framebuffer& fb = sample(640, 200);
    fb_circle(fb, 44, 36, 3, 1);  // cell row 4, column 5
    fb_put_pixel(fb, 44, 36, 1);
    fb_line(fb, 0, 60, 639, 60, 1);    // cell row 7
    fb_line(fb, 0, 140, 639, 140, 1);  // cell row 17
    fb_line(fb, 0, 155, 639, 155, 1);  // cell row 19
    fb_text(fb, 0, 32, "ABCDEFGHIJ", 1);
    fb_text(fb, 0, 56, "LINE", 1);
    fb_text(fb, 0, 144, "HEMMED IN", 1);  // row 18, between two lines
    std::vector<std::u32string> rows = picture_cells(text_picture(fb, 25, 80));
    EXPECT_TRUE(rows[4][5] > 0x2800 && rows[4][5] <= 0x28FF);
    EXPECT_EQ(rows[5].substr(0, 10), U"ABCDEFGHIJ");
    for (std::size_t column = 0; column < 10; ++column) EXPECT_NE(rows[4][column], U'A' + column);
    EXPECT_EQ(rows[8].substr(0, 4), U"LINE");
    for (std::size_t column = 0; column < 4; ++column)
        EXPECT_TRUE(rows[7][column] > 0x2800) << column;
    EXPECT_EQ(rows[18].substr(0, 9), U"HEMMED IN");
}

// The texts of a row of a text picture: runs of characters (not braille) with
// at most two blanks between them.
std::vector<std::u32string> texts_of(const std::u32string& row)
{
    std::vector<std::u32string> texts;
    auto character = [&](std::size_t k) {
        return k < row.size() && row[k] != U' ' && row[k] < 0x2800;
    };
    auto blank = [&](std::size_t k) { return k < row.size() && row[k] == U' '; };
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (!character(k)) continue;
        std::size_t end = k + 1;
        while (character(end) || (blank(end) && character(end + 1)) ||
               (blank(end) && blank(end + 1) && character(end + 2))) {
            ++end;
        }
        texts.push_back(row.substr(k, end - k));
        k = end;
    }
    return texts;
}

// Where the texts of several rows come to one row of a smaller window, each is
// shown whole where it finds free cells, or not at all; none is cut, none
// covers another, and the prompt stays.
TEST(TextPicture, TextsShownWholeOrNotAtAll)
{
    struct Case {
        int rows, columns;
    };
    const std::vector<std::u32string> texts = {
        U"Vernaluxis: LAD-Regression, Ver 1.6",
        U"SCATTER DIAGRAM WITH VALUES PREDICTED BY THE MODEL",
        U"10.000",
        U"1.000",
        U"X",
        U"5.000",
    };
    for (Case c : {Case{25, 80}, Case{24, 80}, Case{20, 60}, Case{15, 80}, Case{10, 40},
                   Case{12, 50}, Case{40, 128}}) {
        Framebuffer& fb = diagram_like();
        fb_text(fb, 8, 0, "Vernaluxis: LAD-Regression, Ver 1.6", 1);
        fb_text(fb, 8, 9, "A MAKER  1995", 1);
        std::vector<std::u32string> rows = picture_cells(text_picture(fb, c.rows, c.columns));
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows));
        const std::u32string prompt = U"PRESS ANY KEY TO RETURN TO TEXT MODE";
        const std::u32string shown_prompt = prompt.substr(0, static_cast<std::size_t>(c.columns));
        EXPECT_NE(rows.back().find(shown_prompt), std::u32string::npos);
        // Every text on the picture is one of those drawn, whole.
        int whole = 0;
        for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
            for (const std::u32string& run : texts_of(rows[r])) {
                bool known = run == U"A MAKER  1995";
                for (const std::u32string& text : texts) known = known || text == run;
                EXPECT_TRUE(known)
                    << c.rows << " x " << c.columns << " row " << r << ": a cut text";
                whole += known;
            }
        }
        EXPECT_GE(whole, 3) << c.rows << " x " << c.columns;
    }
}

// An observation (a circle with its centre) shows as a plus of dots, a
// predicted value (a circle alone) as a ring of dots around an empty
// centre, at every size of the window.
TEST(TextPicture, ObservedAndPredictedPointsDiffer)
{
    struct Case {
        int rows, columns;
    };
    for (Case c :
         {Case{25, 80}, Case{24, 80}, Case{15, 60}, Case{10, 40}, Case{40, 128}, Case{37, 120}}) {
        Framebuffer& fb = sample(640, 200);
        fb_circle(fb, 200, 80, 3, 1);
        fb_put_pixel(fb, 200, 80, 1);
        fb_circle(fb, 440, 80, 3, 1);
        std::vector<std::u32string> rows = picture_cells(text_picture(fb, c.rows, c.columns));
        // The dots of the picture, two across and four down in each cell.
        const int dot_rows = c.rows * 4;
        const int dot_columns = c.columns * 2;
        auto dot = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= dot_columns || y >= dot_rows) return false;
            const char32_t cell =
                rows[static_cast<std::size_t>(y / 4)][static_cast<std::size_t>(x / 2)];
            if (cell < 0x2800 || cell > 0x28FF) return false;
            constexpr int BITS[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
            return ((cell - 0x2800) & BITS[y % 4][x % 2]) != 0;
        };
        // Each half of the picture holds one marker: its dots and their middle.
        int plus = 0;
        int ring = 0;
        for (int half = 0; half < 2; ++half) {
            int count = 0, left = dot_columns, right = -1, top = dot_rows, bottom = -1;
            for (int y = 0; y < dot_rows; ++y) {
                for (int x = half * dot_columns / 2; x < (half + 1) * dot_columns / 2; ++x) {
                    if (!dot(x, y)) continue;
                    ++count;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            ASSERT_EQ(right - left, 2) << c.rows << " x " << c.columns << " half " << half;
            ASSERT_EQ(bottom - top, 2) << c.rows << " x " << c.columns << " half " << half;
            const bool centre = dot(left + 1, top + 1);
            if (count == 5 && centre && !dot(left, top)) ++plus;
            if (count == 8 && !centre) ++ring;
            EXPECT_EQ(half == 0 ? plus : ring, 1)
                << c.rows << " x " << c.columns << " half " << half;
        }
    }
}

TEST(SixelImage, MadeSmallerItKeepsThinLinesAndItsSize)
{
    Framebuffer& fb = sample(640, 200);
    fb_line(fb, 0, 101, 639, 101, 1);  // one pixel high
    fb_line(fb, 333, 0, 333, 199, 1);  // one pixel wide
    struct Case {
        int width, height;
    };
    for (Case c : {Case{640, 400}, Case{320, 200}, Case{500, 190}, Case{97, 33}}) {
        std::string s = sixel_image_sized(fb, c.width, c.height);
        EXPECT_EQ(
            s.rfind("\x1bP0;1;0q\"1;1;" + std::to_string(c.width) + ";" + std::to_string(c.height),
                    0),
            0u);
        std::vector<std::vector<bool>> pixels = decode_sixel(s, c.width, c.height);
        // Some image row holds the whole horizontal line, some column the whole vertical one.
        bool full_row = false;
        for (int y = 0; y < c.height; ++y) {
            int set = 0;
            for (int x = 0; x < c.width; ++x)
                set += pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            full_row = full_row || set == c.width;
        }
        bool full_column = false;
        for (int x = 0; x < c.width; ++x) {
            int set = 0;
            for (int y = 0; y < c.height; ++y)
                set += pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            full_column = full_column || set == c.height;
        }
        EXPECT_TRUE(full_row) << c.width << " x " << c.height;
        EXPECT_TRUE(full_column) << c.width << " x " << c.height;
    }
    EXPECT_EQ(sixel_image_sized(fb, 640, 400), sixel_image(fb, 2));
}

// The image fills the window less its last row, up or down, with the
// picture's proportions (a CGA picture's rows doubled), and at most 1000
// pixels across and down.
TEST(SixelImage, FillsTheWindowLessOneRow)
{
    struct Case {
        int picture_height;
        int rows, columns, pixel_width, pixel_height;
        int want_width, want_height;
    };
    const Case cases[] = {
        {200, 25, 80, 800, 500, 768, 480},     // cells of 10 x 20: room 800 x 480
        {200, 24, 80, 800, 480, 736, 460},     // room 800 x 460
        {200, 25, 80, 0, 0, 614, 384},         // cells of 8 x 16 assumed: 24 rows of 16
        {200, 10, 40, 400, 200, 288, 180},     // room 400 x 180
        {200, 18, 60, 600, 360, 544, 340},     // room 600 x 340
        {200, 40, 120, 960, 640, 960, 600},    // room 960 x 624: larger than the picture
        {200, 40, 120, 1200, 800, 1000, 625},  // room 1200 x 780, at most 1000 across
        {200, 50, 200, 2000, 1000, 1000, 625},
        {480, 25, 80, 0, 0, 512, 384},
        {200, 1, 1, 0, 0, 8, 5},
    };
    for (const Case& c : cases) {
        Framebuffer& fb = sample(640, c.picture_height);
        int width = 0;
        int height = 0;
        sixel_picture_size(fb, c.rows, c.columns, c.pixel_width, c.pixel_height, width, height);
        EXPECT_EQ(width, c.want_width) << c.rows << " x " << c.columns;
        EXPECT_EQ(height, c.want_height) << c.rows << " x " << c.columns;
    }
}

TEST(Presenter, SixelIsAnnouncedByParameterFour)
{
    struct Case {
        const char* attributes;
        bool sixel;
    };
    const Case cases[] = {
        {"?63;1;2;4;6;9;15;16;22;28", true},
        {"?64;1;2;6;9;15;16;17;18;21;22;28", false},
        {"?1;2", false},
        {"?4", true},
        {"?62;14;44", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attributes_announce_sixel(c.attributes), c.sixel) << c.attributes;
}

}  // namespace
