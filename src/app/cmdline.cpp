// The command line: a walk over the arguments against a program's table of
// options, with all its state in the walk itself.
#include "cmdline.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "shown.h"

int cmd_refuse(const cmd_program& program, const char* format, ...)
{
    std::fprintf(stderr, "%s: ", program.name);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\nTry '%s --help'.\n", program.name);
    return 2;
}

// The index of the option named by the first len bytes of arg; -1 if none.
static int find_option(const cmd_program& program, const char* arg, size_t len)
{
    for (int i = 0; i < program.option_count; i++) {
        const char* name = program.options[i].name;
        if (std::strlen(name) == len && std::strncmp(name, arg, len) == 0)
            return i;
    }
    return -1;
}

int cmd_next(cmd_line& line)
{
    line.value = nullptr;
    if (line.next >= line.argc)
        return cmd_end;
    const char* arg = line.argv[line.next++];
    if (line.operands_only || arg[0] != '-' || arg[1] == 0) {
        line.value = arg;
        return cmd_operand;
    }
    if (std::strcmp(arg, "--") == 0) {
        line.operands_only = true;
        return cmd_next(line);
    }
    if (std::strcmp(arg, "-h") == 0)
        arg = "--help";
    const char* equals = std::strchr(arg, '=');
    size_t len = equals ? static_cast<size_t>(equals - arg) : std::strlen(arg);
    int found = find_option(*line.program, arg, len);
    if (found < 0) {
        cmd_refuse(*line.program, "unknown option %s", shown(arg, true).c_str());
        return cmd_error;
    }
    const cmd_option& option = line.program->options[found];
    if (!option.value) {
        if (equals) {
            cmd_refuse(*line.program, "option '%s' takes no value", option.name);
            return cmd_error;
        }
        return found;
    }
    if (equals) {
        line.value = equals + 1;
    } else if (line.next < line.argc) {
        line.value = line.argv[line.next++];
    } else {
        cmd_refuse(*line.program, "option '%s' needs a value (%s)", option.name, option.value);
        return cmd_error;
    }
    return found;
}

// 0, or 1 after saying why when what was printed did not all reach standard
// output (a full disk, a closed pipe).
static int finish_output(const cmd_program& program)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    std::fprintf(stderr, "%s: standard output: %s\n", program.name, std::strerror(errno ? errno : EIO));
    return 1;
}

// An option as the help lists it: "--until MS", "-h, --help".
static int option_label(const cmd_option& o, char* label, size_t size)
{
    const char* alias = std::strcmp(o.name, "--help") == 0 ? "-h, " : "";
    return std::snprintf(label, size, "%s%s%s%s", alias, o.name, o.value ? " " : "", o.value ? o.value : "");
}

int cmd_help(const cmd_program& program)
{
    std::printf("usage: %s\n\n%s\n\noptions:\n", program.usage, program.about);
    char label[128];
    int width = 0;
    for (int i = 0; i < program.option_count; i++) {
        int w = option_label(program.options[i], label, sizeof label);
        width = w > width ? w : width;
    }
    for (int i = 0; i < program.option_count; i++) {
        option_label(program.options[i], label, sizeof label);
        std::printf("  %-*s  %s\n", width, label, program.options[i].help);
    }
    if (program.more)
        std::printf("\n%s", program.more);
    return finish_output(program);
}

const char* cmd_version_number()
{
    return DWELLER_VERSION;
}

int cmd_version(const cmd_program& program)
{
    std::printf("%s %s\n", program.name, DWELLER_VERSION);
    return finish_output(program);
}
