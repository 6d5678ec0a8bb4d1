// The picture formats of the presenters, read back independently: the
// bitmap by its bits, the PNG through libpng, the sixel image by decoding its
// bands, the text picture by its characters.

#include "platform/presenter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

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
const std::vector<Dot> DOTS = {{0, 0}, {7, 0}, {8, 1}, {18, 5}, {19, 6}, {0, 11}, {3, 12}};

Framebuffer& dotted(int width = 20, int height = 13)
{
    Framebuffer& fb = sample(width, height);
    for (Dot d : DOTS) fb_put_pixel(fb, d.x, d.y, 1);
    return fb;
}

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
            unsigned char byte = static_cast<unsigned char>(image[header.size() + static_cast<std::size_t>(y * 3 + x / 8)]);
            bool bit = (byte >> (7 - x % 8)) & 1;
            EXPECT_EQ(bit, x < 20 && is_dot(x, y)) << x << "," << y;
        }
    }
}

TEST(PngImage, ReadsBackWithLibpngAsBlackOnWhite)
{
    Framebuffer& fb = dotted();
    fb_text(fb, 10, 4, "x", 1);
    std::string bytes;
    ASSERT_TRUE(png_file_image(fb, bytes));
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    image.format = PNG_FORMAT_GRAY;
    ASSERT_EQ(image.width, 20u);
    ASSERT_EQ(image.height, 13u);
    std::vector<unsigned char> grey(PNG_IMAGE_SIZE(image));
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
    std::vector<std::vector<bool>> pixels(static_cast<std::size_t>(height), std::vector<bool>(static_cast<std::size_t>(width)));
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
        std::vector<std::vector<bool>> pixels = decode_sixel(s, 20, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 20; ++x) {
                EXPECT_EQ(pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], is_dot(x, y / repeat))
                    << x << "," << y << " repeat " << repeat;
            }
        }
    }
}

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
    fb_text(fb, 7, 9, "Hi \x8E", 1);        // top 9: cell row 1, cell column 1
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
            if (length == 3) code = ((lead & 0x0F) << 12) | ((line[i + 1] & 0x3F) << 6) | (line[i + 2] & 0x3F);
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
    for (const Case& c : cases) EXPECT_EQ(attributes_announce_sixel(c.attributes), c.sixel) << c.attributes;
}

}  // namespace
