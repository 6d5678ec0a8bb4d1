// The size of a file, measured without changing it.

#include "files/files.h"
#include "platform/filesys.h"
#include "support/runtime_error.h"

long long file_size(std::string_view name)
{
    FsSize measured = fs_file_size(system_path(name));
    if (measured.close_error != 0) {
        raise_runtime_error(runtime_error_number_for_errno(measured.close_error, false));
    }
    return measured.opened ? measured.size : -1;
}
