#pragma once
// Files read and written whole, for the data importer: a file is read into one
// text, and a file is written so that it is never seen half written (the text
// goes to a fresh file in the same folder, which then takes the name).

#include <string>

// Largest file read whole; a longer one is refused with EFBIG.
constexpr long long WHOLE_FILE_LIMIT = 64LL * 1024 * 1024;

// Reads the whole file ("-": standard input). False with `error` (an errno)
// when it cannot be opened or read, is a directory, or passes the limit.
bool whole_file_read(const std::string& path, std::string& text, int& error);

// Whether the path exists (a link to nothing counts) and whether it is a directory.
bool whole_file_exists(const std::string& path, bool& directory);

// Writes `text` to a new file in the folder of `path` and gives it the name
// `path`: an existing file of that name is replaced only when `replace` is set
// (otherwise EEXIST, also for a file that appears meanwhile). The new file gets
// the permissions a newly created one would. On failure nothing is left behind
// and `error` holds the errno.
bool whole_file_write(const std::string& path, const std::string& text, bool replace, int& error);

// Writes the whole text to standard output; false with `error` on failure.
bool whole_file_write_stdout(const std::string& text, int& error);
