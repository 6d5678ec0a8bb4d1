#pragma once
// The graphics layer of the high-resolution diagrams: adapter detection,
// display drivers, the graphics mode with its result codes, and the drawing
// operations, over the program's software framebuffer and its presenters.

#include <string>
#include <string_view>

// Adapter codes of detect_graphics_hardware.
constexpr int ADAPTER_CGA = 1;
constexpr int ADAPTER_MCGA = 2;
constexpr int ADAPTER_EGA = 3;
constexpr int ADAPTER_EGA64 = 4;
constexpr int ADAPTER_EGA_MONO = 5;
constexpr int ADAPTER_IBM8514 = 6;
constexpr int ADAPTER_HERC_MONO = 7;
constexpr int ADAPTER_ATT400 = 8;
constexpr int ADAPTER_VGA = 9;
constexpr int ADAPTER_PC3270 = 10;
constexpr int ADAPTER_NONE = -2;

// Drivers requested at initialisation.
constexpr int DRIVER_DETECT = 0;  // automatic detection
constexpr int DRIVER_CGA = ADAPTER_CGA;
constexpr int DRIVER_EGA_VGA = ADAPTER_VGA;
constexpr int CGA_HIGH_MODE = 4;  // 640 x 200, two colours
constexpr int VGA_HIGH_MODE = 2;  // 640 x 480

// Result codes.
constexpr int GRAPHICS_OK = 0;
constexpr int GRAPHICS_NOT_INITIALISED = -1;
constexpr int GRAPHICS_NOT_DETECTED = -2;
constexpr int GRAPHICS_DRIVER_NOT_REGISTERED = -3;
constexpr int GRAPHICS_INVALID_DRIVER = -4;
constexpr int GRAPHICS_INVALID_MODE = -10;
constexpr int GRAPHICS_ERROR = -11;

int detect_graphics_hardware();
// Announces a display driver (DRIVER_CGA or DRIVER_EGA_VGA); its number, or a negative result code.
int register_display_driver(int driver);
// Sets the result code; on failure the code is also left in `driver`.
void initialise_graphics(int& driver, int& mode);
int graphics_result();
std::string graphics_error_text(int code);

int graphics_max_x();
int graphics_max_y();
void graphics_set_viewport(int left, int top, int right, int bottom, bool clip);
void graphics_rectangle(int left, int top, int right, int bottom);
void graphics_line(int x1, int y1, int x2, int y2);
void graphics_circle(int x, int y, int radius);
void graphics_put_pixel(int x, int y, int colour);
int graphics_colour();
void graphics_set_empty_fill();
void graphics_bar(int left, int top, int right, int bottom);
void graphics_text(int x, int y, std::string_view cp437);
// The part of the picture, relative to the viewport, that an image file
// holds as the figure (the whole picture unless set).
void graphics_set_figure_area(int left, int top, int right, int bottom);

// Files a picture file must never replace: the data file (its system path,
// empty for none) and the open report (-1 for none).
void graphics_protect_files(const std::string& input_path, int report_fd);
// Shows the finished picture and waits for one key, which is taken. A
// picture file that cannot be written is told with the reason.
void graphics_show_and_wait_key();
void restore_text_mode();
void close_graphics();

// The picture drawn last, as its presenters get it.
struct Framebuffer;
const Framebuffer& graphics_picture();

// For tests: registration of this driver fails (0: none).
void set_display_driver_failure(int driver);
