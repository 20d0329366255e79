// The files on the disk as the program's file calls see them.
#include "disk.h"
#include "input.h"

const tfiles disk_files = {
    disk_file_kind, disk_open_file, disk_read_file, disk_close_file, disk_replace_file, disk_recover_file,
};
