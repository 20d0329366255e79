"""A shell's job control, without its care for the terminal's modes.

    job.py DIR PROGRAM [ARG...]

Runs PROGRAM as a job in the foreground of the terminal on standard input;
when it stops (Ctrl-Z), takes the terminal back and writes its status
(128 + the signal) to DIR/stopped; once a line is read from the FIFO
DIR/resume, brings it back to the foreground as fg does; when it ends, writes
its status, as a shell gives it, to DIR/exit. DIR/stty.before,
DIR/stty.stopped and DIR/stty.after hold the terminal's modes (stty -g)
before it starts, while it is stopped and after it ends.

A shell's fg puts back the modes it found when it began, whenever the job
stops or ends; this never sets them, so the modes seen are the program's own
doing.
"""

import os
import signal
import subprocess
import sys


def write(name, text):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)


def modes(name):
    with open(os.path.join(work, name), "w") as f:
        subprocess.run(["stty", "-g"], stdout=f, check=True)


def status(st):
    if os.WIFSTOPPED(st):
        return 128 + os.WSTOPSIG(st)
    if os.WIFSIGNALED(st):
        return 128 + os.WTERMSIG(st)
    return os.WEXITSTATUS(st)


# The job in a process group of its own, given the terminal; set on both
# sides of the fork, so that neither waits on the other.
def to_foreground(pid):
    try:
        os.setpgid(pid, pid)
    except PermissionError:
        pass  # the job has started its program already: it set its group
    os.tcsetpgrp(0, pid)


work, program = sys.argv[1], sys.argv[2:]
# Taking the terminal back from the background; and a Ctrl-C is the job's.
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
signal.signal(signal.SIGINT, signal.SIG_IGN)
modes("stty.before")
pid = os.fork()
if pid == 0:
    to_foreground(os.getpid())
    for sig in (signal.SIGTTOU, signal.SIGINT, signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(sig, signal.SIG_DFL)
    os.execv(program[0], program)
to_foreground(pid)
_, st = os.waitpid(pid, os.WUNTRACED)
os.tcsetpgrp(0, os.getpgrp())
if os.WIFSTOPPED(st):
    modes("stty.stopped")
    write("stopped", "%d\n" % status(st))
    with open(os.path.join(work, "resume")) as f:
        f.readline()
    os.tcsetpgrp(0, pid)
    os.killpg(pid, signal.SIGCONT)
    _, st = os.waitpid(pid, 0)
    os.tcsetpgrp(0, os.getpgrp())
modes("stty.after")
write("exit", "%d\n" % status(st))
