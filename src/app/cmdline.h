// The command line of every program: options from a table, one way of
// reporting a bad argument (status 2, a hint to --help), and --help and
// --version alike in each program.
//
// A program lists its options, walks its arguments with cmd_next and acts on
// each in a switch; a new option is a row in its table and a case there.
#pragma once

struct cmd_option {
    const char* name;   // "--until"
    const char* value;  // the value's name in the help ("MS"), or nullptr for a flag
    const char* help;   // its line in --help
};

struct cmd_program {
    const char* name;           // "dweller": messages and --version
    const char* usage;          // the usage line after "usage: "
    const char* about;          // what the program does: the help's first paragraph
    const cmd_option* options;  // every option, --help and --version among them
    int option_count;
    const char* more;           // the rest of the help (keys, files), or nullptr
};

// A walk over the arguments: cmd_line line = {&program, argc, argv};
struct cmd_line {
    const cmd_program* program;
    int argc;
    char** argv;
    int next = 1;                 // the next argument to take
    const char* value = nullptr;  // the value or operand just taken
    bool operands_only = false;   // after "--"
};

constexpr int cmd_end = -1;      // no arguments left
constexpr int cmd_operand = -2;  // line.value is an operand (not an option)
constexpr int cmd_error = -3;    // said why on standard error: exit with 2

// Takes the next argument: the index of its option in the table (the value
// in line.value when the option has one, as "--name VALUE" or
// "--name=VALUE"), cmd_operand, cmd_end, or cmd_error after saying why (an
// unknown option, a missing or unwanted value). "-h" is "--help"; "--" makes
// every later argument an operand.
int cmd_next(cmd_line& line);

// Says "NAME: MESSAGE" and "Try 'NAME --help'." on standard error; returns
// the exit status of a bad command line, 2. Outside text in the message goes
// through shown() (shown.h) first.
int cmd_refuse(const cmd_program& program, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Prints the help on standard output; returns 0, or 1 after saying on standard
// error that it could not be written.
int cmd_help(const cmd_program& program);
// Prints "NAME VERSION" on standard output; returns as cmd_help does.
int cmd_version(const cmd_program& program);
// The version of the programs, such as "1.0.0".
const char* cmd_version_number();
