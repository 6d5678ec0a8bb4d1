#pragma once
// The picture files of a session: where the next picture goes and how its file
// is opened, so that no picture replaces a file the user has not agreed to
// lose.
//
// The first picture goes to the name KOVRAMEL_GRAPHICS gives. An existing file
// of that name is replaced only when KOVRAMEL_GRAPHICS_REPLACE is set (to a
// value other than empty or "0"), or when it is a picture file this session
// made itself; the data file and the open report are never replaced. The next
// pictures take numbered names ("p-2.png", "p-3.png", ...), each a new file:
// a numbered name that is taken is passed over for the next free number.

#include <string>

#include "platform/presenter.h"

// The environment variable that lets a picture replace an existing file.
constexpr const char* PICTURE_REPLACE_VARIABLE = "KOVRAMEL_GRAPHICS_REPLACE";

// Whether the environment allows a picture to replace an existing file.
bool picture_replace_allowed();

// Writes `bytes` as the session's next picture file under `name` (numbered as
// above) and moves `files` on. The result names the file written or refused.
PictureResult write_picture_file(PictureFiles& files, const std::string& name,
                                 const std::string& bytes, const PictureFileGuard& guard);
