#pragma once
// Showing a finished framebuffer: as an image file named by the environment
// variable KOVRAMEL_GRAPHICS (".png" a PNG, any other name a portable
// bitmap), as a sixel image on a terminal that announces sixel graphics, or
// as text on any other terminal (the characters that were drawn, and braille
// dots for the pixels of the other text cells). Plain output without
// KOVRAMEL_GRAPHICS has no presenter. Set pixels are black in an image file,
// light on a terminal.

#include <string>

#include "platform/framebuffer.h"
#include "platform/output_file.h"

enum class PresenterKind { None, ImageFile, Sixel, Text };

struct Presenter {
    PresenterKind kind = PresenterKind::None;
    std::string image_path;  // an image file: its name
};

// Decided from the environment and the console (call after console_start).
Presenter find_presenter();

// Files that a picture file must never replace: the data file and the open
// report, also when the picture's name reaches them through a link or another path.
struct PictureFileGuard {
    std::string input_path;  // the data file as the file system takes it; empty for none
    int report_fd = -1;      // the open report file; -1 for none
};

enum class PictureOutcome {
    Shown,  // on the terminal, or nowhere (no presenter)
    FileWritten,
    RefusedInputFile,   // the picture file would have replaced the data file
    RefusedReportFile,  // ... or the open report
    RefusedExisting,    // ... or a file that was there already (see picture_file.h)
    FileFailed,         // it could not be written: error_number says why
};

struct PictureResult {
    PictureOutcome outcome = PictureOutcome::Shown;
    std::string path;  // the picture file used or refused
    int error_number = 0;
};

// The picture files a session has made so far (see picture_file.h).
struct PictureFiles {
    int next_number = 1;        // the number the next picture tries first (1: the name itself)
    int unfinished_number = 0;  // a file made by this session but not written whole (0: none)
    FileIdentity unfinished;
};

// Shows the picture. An image file is the session's next picture file (see
// picture_file.h); a file that is guarded or was there already is left as it is.
PictureResult present_picture(const Presenter& presenter, const Framebuffer& fb,
                              const PictureFileGuard& guard, PictureFiles& files);
// The name of the n-th picture file: the name itself for the first, then
// "-2", "-3", ... before the extension of the last path component
// ("p.png", "p-2.png"; "p", "p-2").
std::string numbered_picture_path(const std::string& path, int number);
// The system's text for an errno value.
std::string system_error_text(int error_number);
// Takes a terminal picture away again and redraws the text screen.
void remove_picture(const Presenter& presenter);

// ---- the formats (pure) ----------------------------------------------------------------

// The image files hold the picture's figure area (fb_set_figure_area) with
// square pixels: the rows of a picture whose pixels are twice as tall as
// wide are written twice.
// Binary portable bitmap (P4).
std::string pbm_image(const Framebuffer& fb);
// 8-bit grey PNG; false when the encoder failed.
bool png_file_image(const Framebuffer& fb, std::string& bytes);
// A sixel image with every row shown row_repeat times.
std::string sixel_image(const Framebuffer& fb, int row_repeat);
// The size of the sixel image on a terminal of this many rows and columns
// (and pixels, 0 when it does not tell: cells of 8 x 16 are assumed): a CGA
// picture with its rows doubled, made as large as the window less its last
// row allows (larger or smaller than the picture, keeping its proportions),
// and at most 1000 pixels across and down, so that nothing scrolls and
// xterm in its default settings shows it whole.
void sixel_picture_size(const Framebuffer& fb, int rows, int columns, int pixel_width,
                        int pixel_height, int& width, int& height);
// A sixel image of the given size (at most twice the picture's): an image
// pixel is set when any picture pixel under it is. It ends on its last band,
// without a graphics new line, so that the cursor stays on the image.
std::string sixel_image_sized(const Framebuffer& fb, int width, int height);
// The picture as rows of text cells in UTF-8, one line each (ended by "\n"):
// braille patterns for the pixels, and the characters drawn. In a window
// smaller than the picture's own 8 x 8 cells it has the window's rows and
// columns; in a larger one the largest size of the same proportions. The
// picture's rows of cells under its lowest line (the axis labels) and the
// last one (the prompt) keep a row each at the bottom; the rows above them
// are scaled into the rows that remain. The points are drawn as markers of
// the same size at every scale: an observation (a circle with its centre) as
// a plus of five dots, a predicted value (a circle alone) as a ring of eight.
// A text (a run of characters with at most two blanks between them) is written
// whole in its own row or the one below or above, where no other text, point
// or line lies, or left out; the prompt always stays, cut to a narrower window.
std::string text_picture(const Framebuffer& fb, int rows, int columns);
// Whether the parameters of a device-attributes answer include 4 (sixel graphics).
bool attributes_announce_sixel(std::string_view attributes);
