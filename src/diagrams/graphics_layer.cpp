// The graphics layer: one software framebuffer, shown by the presenter that
// the console and the environment allow. A terminal that shows text cells
// gets the CGA mode, whose 8 x 8 cells are exactly its 80 x 25 cells; an
// image file or a sixel terminal gets 640 x 480 when the driver is detected.

#include "diagrams/graphics_layer.h"

#include "console/dialogue.h"
#include "platform/console.h"
#include "platform/framebuffer.h"
#include "platform/picture_file.h"
#include "platform/presenter.h"

namespace {

constexpr int CGA_WIDTH = 640;
constexpr int CGA_HEIGHT = 200;
constexpr int CGA_MAX_COLOUR = 1;
// The presenters show a CGA pixel twice as tall as wide (rows doubled).
constexpr int CGA_PIXEL_ASPECT_PERCENT = 200;
constexpr int VGA_WIDTH = 640;
constexpr int VGA_HEIGHT = 480;
constexpr int VGA_MAX_COLOUR = 15;
constexpr int SQUARE_PIXEL_PERCENT = 100;

// State shared by the functions of this layer, one instance for the process.
// detect_graphics_hardware fills the presenter, initialise_graphics sets active, the drawing calls
// check it and close_graphics clears it; the registrations, the guard and the picture files last
// beyond a close.
struct GraphicsState {
    Presenter presenter;
    bool cga_registered = false;
    bool ega_vga_registered = false;
    bool active = false;
    bool empty_fill = true;
    int result = GRAPHICS_OK;
    int failing_driver = 0;
    PictureFileGuard guard;
    PictureFiles files;  // picture files of this session, each kept under its own name
};

GraphicsState& state()
{
    static GraphicsState s;
    return s;
}

Framebuffer& picture()
{
    // Kept apart from the active flag, so the last picture stays readable through graphics_picture
    // after close_graphics.
    static Framebuffer fb;
    return fb;
}

int adapter_of(const Presenter& presenter)
{
    switch (presenter.kind) {
    case PresenterKind::None: return ADAPTER_NONE;
    case PresenterKind::Text: return ADAPTER_CGA;
    case PresenterKind::ImageFile:
    case PresenterKind::Sixel: return ADAPTER_VGA;
    }
    return ADAPTER_NONE;
}

// The code of a failed start, or GRAPHICS_OK with driver and mode settled.
int settle_driver(GraphicsState& s, int hardware, int& driver, int& mode)
{
    // Tested first, so that without a presenter a start fails with this code whatever driver is
    // asked for, registered or not.
    if (hardware == ADAPTER_NONE) return GRAPHICS_NOT_DETECTED;
    if (driver == DRIVER_DETECT) {
        // Detection overwrites the caller's mode along with the driver. A text terminal counts as
        // CGA and so gets 640 x 200, an image file or sixel terminal 640 x 480.
        driver = hardware == ADAPTER_CGA ? DRIVER_CGA : DRIVER_EGA_VGA;
        mode = driver == DRIVER_CGA ? CGA_HIGH_MODE : VGA_HIGH_MODE;
    }
    if (driver == DRIVER_CGA) {
        // The adapter is not tested here: CGA runs on either of them, which is why an image file
        // can hold a CGA picture.
        if (!s.cga_registered) return GRAPHICS_DRIVER_NOT_REGISTERED;
        return mode == CGA_HIGH_MODE ? GRAPHICS_OK : GRAPHICS_INVALID_MODE;
    }
    if (driver == DRIVER_EGA_VGA) {
        if (!s.ega_vga_registered) return GRAPHICS_DRIVER_NOT_REGISTERED;
        // A text terminal reports CGA, so asking for EGA/VGA there counts as not detected.
        if (hardware != ADAPTER_VGA) return GRAPHICS_NOT_DETECTED;
        return mode == VGA_HIGH_MODE ? GRAPHICS_OK : GRAPHICS_INVALID_MODE;
    }
    return GRAPHICS_INVALID_DRIVER;
}

// Drawing needs the graphics mode.
bool drawing_allowed()
{
    GraphicsState& s = state();
    // The code stays until a start, a registration or a close sets another; a successful drawing
    // call does not reset it.
    if (!s.active) s.result = GRAPHICS_NOT_INITIALISED;
    return s.active;
}

// What became of a picture file. On a terminal the user is also told where
// the picture went, and that a key is awaited; a transcript shows failures only.
void tell_picture_file(const PictureResult& shown)
{
    // The file's name as the file system spells it.
    const std::string name = "GRAPHICS FILE " + shown.path;
    switch (shown.outcome) {
    // Leaves before the request for a key at the end, unlike the other outcomes.
    case PictureOutcome::Shown: return;
    case PictureOutcome::FileWritten:
        if (console_terminal_output()) write_name_line(name + " WRITTEN");
        break;
    case PictureOutcome::RefusedInputFile:
        attention_signal();
        write_name_line(name + " NOT WRITTEN: IT IS THE INPUT FILE");
        break;
    case PictureOutcome::RefusedReportFile:
        attention_signal();
        write_name_line(name + " NOT WRITTEN: IT IS THE REPORT FILE");
        break;
    case PictureOutcome::RefusedExisting:
        attention_signal();
        write_name_line(name + " NOT WRITTEN: IT ALREADY EXISTS");
        write_line(std::string("TO LET A PICTURE REPLACE IT, SET ") + PICTURE_REPLACE_VARIABLE +
                   "=1");
        break;
    case PictureOutcome::FileFailed:
        attention_signal();
        write_name_line(name + " NOT WRITTEN: " + system_error_text(shown.error_number));
        break;
    }
    if (console_terminal_output()) write_line("PRESS ANY KEY TO CONTINUE");
}

}  // namespace

int detect_graphics_hardware()
{
    // Looked for anew at each call and kept, because graphics_show_and_wait_key and
    // restore_text_mode use the presenter found here.
    state().presenter = find_presenter();
    return adapter_of(state().presenter);
}

int register_display_driver(int driver)
{
    GraphicsState& s = state();
    // The driver named to set_display_driver_failure is refused like an unknown one. The return
    // value is the driver on success and the error code otherwise; graphics_result gives the
    // outcome as well.
    if (driver == s.failing_driver || (driver != DRIVER_CGA && driver != DRIVER_EGA_VGA)) {
        s.result = GRAPHICS_INVALID_DRIVER;
        return s.result;
    }
    if (driver == DRIVER_CGA)
        s.cga_registered = true;
    else
        s.ega_vga_registered = true;
    s.result = GRAPHICS_OK;
    return driver;
}

void initialise_graphics(int& driver, int& mode)
{
    GraphicsState& s = state();
    int hardware = detect_graphics_hardware();
    int code = settle_driver(s, hardware, driver, mode);
    s.result = code;
    if (code != GRAPHICS_OK) {
        // The error code takes the driver's place, so a caller must set the driver again before
        // another try. The framebuffer and active are not touched.
        driver = code;
        return;
    }
    if (driver == DRIVER_CGA) {
        fb_start(picture(), CGA_WIDTH, CGA_HEIGHT, CGA_MAX_COLOUR, CGA_PIXEL_ASPECT_PERCENT);
    } else {
        // settle_driver lets just two drivers through, so this one is EGA/VGA.
        fb_start(picture(), VGA_WIDTH, VGA_HEIGHT, VGA_MAX_COLOUR, SQUARE_PIXEL_PERCENT);
    }
    s.active = true;
    s.empty_fill = true;
}

int graphics_result() { return state().result; }

std::string graphics_error_text(int code)
{
    switch (code) {
    case GRAPHICS_OK: return "No error";
    case GRAPHICS_NOT_INITIALISED: return "Graphics not initialised";
    case GRAPHICS_NOT_DETECTED: return "No graphics hardware detected";
    case GRAPHICS_DRIVER_NOT_REGISTERED: return "Display driver not registered";
    case GRAPHICS_INVALID_DRIVER: return "Invalid display driver";
    case GRAPHICS_INVALID_MODE: return "Invalid graphics mode for the display driver";
    case GRAPHICS_ERROR: return "Graphics error";
    default: return "Graphics error (" + std::to_string(code) + ")";
    }
}

// The largest coordinate, not the size: 639 for 640 pixels. plot_geometry adds the one back.
int graphics_max_x() { return state().active ? picture().width - 1 : 0; }

int graphics_max_y() { return state().active ? picture().height - 1 : 0; }

void graphics_set_viewport(int left, int top, int right, int bottom, bool clip)
{
    if (drawing_allowed()) fb_set_viewport(picture(), left, top, right, bottom, clip);
}

void graphics_rectangle(int left, int top, int right, int bottom)
{
    if (drawing_allowed()) fb_rectangle(picture(), left, top, right, bottom, graphics_colour());
}

void graphics_line(int x1, int y1, int x2, int y2)
{
    if (drawing_allowed()) fb_line(picture(), x1, y1, x2, y2, graphics_colour());
}

void graphics_circle(int x, int y, int radius)
{
    if (drawing_allowed()) fb_circle(picture(), x, y, radius, graphics_colour());
}

void graphics_put_pixel(int x, int y, int colour)
{
    if (drawing_allowed()) fb_put_pixel(picture(), x, y, colour);
}

// The drawing colour is white, the largest colour of the mode.
int graphics_colour() { return state().active ? picture().max_colour : 0; }

void graphics_set_empty_fill() { state().empty_fill = true; }

void graphics_bar(int left, int top, int right, int bottom)
{
    if (!drawing_allowed()) return;
    // With the empty fill a bar is painted in colour 0 and not in white, so it blanks its area.
    fb_bar(picture(), left, top, right, bottom, state().empty_fill ? 0 : graphics_colour());
}

void graphics_text(int x, int y, std::string_view cp437)
{
    if (drawing_allowed()) fb_text(picture(), x, y, cp437, graphics_colour());
}

void graphics_set_figure_area(int left, int top, int right, int bottom)
{
    if (drawing_allowed()) fb_set_figure_area(picture(), left, top, right, bottom);
}

void graphics_protect_files(const std::string& input_path, int report_fd)
{
    // Has to be set before a picture is shown: present_picture gets this guard, and refusals over
    // the input or report file come back as outcomes for tell_picture_file.
    state().guard.input_path = input_path;
    state().guard.report_fd = report_fd;
}

void graphics_show_and_wait_key()
{
    GraphicsState& s = state();
    if (s.active) {
        PictureResult shown = present_picture(s.presenter, picture(), s.guard, s.files);
        tell_picture_file(shown);
    }
    // A key is awaited also without an active picture and after a failed write, so one key is used
    // up in each case and the answers that follow keep their place.
    con_read_key();
}

void restore_text_mode()
{
    // Depends on the active flag, so it has to come before close_graphics; afterwards it does
    // nothing.
    if (state().active) remove_picture(state().presenter);
}

void close_graphics()
{
    // The driver registrations stay, so a later diagram can start without registering again.
    state().active = false;
    state().result = GRAPHICS_OK;
}

const Framebuffer& graphics_picture() { return picture(); }

void set_display_driver_failure(int driver) { state().failing_driver = driver; }
