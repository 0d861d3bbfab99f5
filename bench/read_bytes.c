/* The floor of the whole-job comparison: the time to merely read the same files, every byte
 * of them, and nothing else. Each byte is added into a sum that is printed, so the reading
 * cannot be left out by the compiler.
 *
 *   read_bytes FILE... */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    static unsigned char buffer[1 << 16];
    unsigned long sum = 0;
    for (int i = 1; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY);
        if (fd < 0) {
            perror(argv[i]);
            return 2;
        }
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t k = 0; k < n; ++k)
                sum += buffer[k];
        }
        close(fd);
        if (n < 0) {
            perror(argv[i]);
            return 2;
        }
    }
    printf("%lu\n", sum);
    return 0;
}
