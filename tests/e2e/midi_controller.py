#!/usr/bin/python3
"""midi_controller.py NAME: a MIDI controller on the running JACK server, for the e2e test.

Opens a JACK output port and a JACK input port, both named NAME, and follows the commands read
from standard input, one per line:
  wait-open          waits (10 s at most) until the console sends its lamps, as it does when it
                     opens the port, and prints "open"
  send B1 B2 B3      sends one message (decimal bytes)
  wait-lamp B1 B2 B3 waits (10 s at most) until that message comes back, and prints "lamp"
A wait that runs out prints "timeout ..." and ends with status 1. The end of the commands
closes both ports.
"""
import sys
import time

import rtmidi

name = sys.argv[1]
out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name="turnova-e2e")
out.open_virtual_port(name)
lamps = rtmidi.MidiIn(rtmidi.API_UNIX_JACK, name="turnova-e2e-lamps")
lamps.open_virtual_port(name)
received = []


def wait_for(wanted, what):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        message = lamps.get_message()
        if message is None:
            time.sleep(0.01)
            continue
        received.append(message[0])
        if wanted is None or message[0] == wanted:
            print(what, flush=True)
            return
    print("timeout waiting for", what, "; heard", received, flush=True)
    out.close_port()
    lamps.close_port()
    sys.exit(1)


print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "wait-open":
        wait_for(None, "open")
    elif words[0] == "send":
        out.send_message([int(b) for b in words[1:]])
    elif words[0] == "wait-lamp":
        wait_for([int(b) for b in words[1:]], "lamp")
out.close_port()
lamps.close_port()
