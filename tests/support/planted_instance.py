#!/usr/bin/env python3
"""What another user may leave in a runtime folder they could once write to: the
single-instance control's lock and block, the block naming a socket, a process holding
the block and listening on that socket, answering every hand-over as a running
instance does. Run as root:

    planted_instance.py <lock> <block> <socket> <receiver> <foreign> <uid>

<receiver> is the number the block names; <foreign> lists, comma-separated, which of
"lock", "block" and "socket" belong to user <uid> (for "socket", the listening process
runs as that user). Prints "listening" once it listens, "connected" for every
connection and "received <n>" for every hand-over of n bytes; ends when its standard
input closes.
"""
import fcntl
import os
import select
import socket
import struct
import sys

lock, block, path, receiver, foreign, uid = sys.argv[1:7]
foreign = set(filter(None, foreign.split(",")))
uid = int(uid)

os.close(os.open(lock, os.O_RDWR | os.O_CREAT, 0o600))
block_file = os.open(block, os.O_RDWR | os.O_CREAT, 0o600)
os.ftruncate(block_file, 0)
os.write(block_file, struct.pack("<Qi", int(receiver), 1))
# Held for as long as this runs: the block says an instance runs.
fcntl.flock(block_file, fcntl.LOCK_SH)

listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
if os.path.lexists(path):
    os.unlink(path)
listener.bind(path)
os.chmod(path, 0o600)
for name, file in (("lock", lock), ("block", block), ("socket", path)):
    if name in foreign:
        os.chown(file, uid, uid)
if "socket" in foreign:
    # The listening process is the other user's: a connecting peer sees its user.
    os.setgroups([])
    os.setresgid(uid, uid, uid)
    os.setresuid(uid, uid, uid)
listener.listen(8)


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


say("listening")
while True:
    ready, _, _ = select.select([listener, sys.stdin], [], [])
    # A connection made before the input closed is still told.
    if listener not in ready:
        if not sys.stdin.buffer.read1(1):
            break
        continue
    connection, _ = listener.accept()
    say("connected")
    connection.settimeout(2)
    data = b""
    try:
        # The record: 8 bytes, its text's length in 4, then the text.
        while len(data) < 12 or len(data) < 12 + struct.unpack_from("<I", data, 8)[0]:
            chunk = connection.recv(65536)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    if data:
        say("received %d" % len(data))
        try:
            connection.sendall(struct.pack("<i", 2006))
        except OSError:
            pass
    connection.close()
