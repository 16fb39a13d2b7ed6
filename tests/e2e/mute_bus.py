# A session bus that never answers, for the tests: it listens on a unix
# socket, takes every connection and keeps it open, and never writes a byte,
# not even the reply to the authentication a client opens with. It is a
# stand-in (no real bus can be made to hang at will) for a desktop whose bus
# is stuck: a client that waits for it waits forever.
# Writes READY_FILE once it listens, and a line to ACCEPTED_LOG for each
# connection it takes.
# Usage: /usr/bin/python3 mute_bus.py SOCKET READY_FILE ACCEPTED_LOG
import socket
import sys

path, ready, accepted = sys.argv[1:4]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(64)
open(ready, "w").close()
held = []  # taken, never answered, never closed
while True:
    connection, _ = server.accept()
    held.append(connection)
    with open(accepted, "a") as log:
        log.write("connection %d\n" % len(held))
