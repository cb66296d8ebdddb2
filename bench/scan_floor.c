/* The floor of a scan: walks the folder given as the argument with its sub-folders and reads
 * the first 64 KiB of every regular file, one file after the other on one thread. No probe
 * that opens each file to read its headers can beat it. Prints the number of files and bytes
 * read on standard error.
 *   cc -O2 -o scan_floor scan_floor.c && ./scan_floor FOLDER */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[64 * 1024];
static long files = 0;
static long long bytes = 0;

static int readHead(const char* path, const struct stat* info, int type, struct FTW* where) {
    (void)info;
    (void)where;
    if (type != FTW_F) return 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) bytes += got;
    close(fd);
    ++files;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (nftw(argv[1], readHead, 64, FTW_PHYS) != 0) {
        perror(argv[1]);
        return 1;
    }
    fprintf(stderr, "%ld files, %lld bytes\n", files, bytes);
    return 0;
}
