#!/usr/bin/env python3
"""The chat of the real executable against the local services host, played by a user on a virtual X display.

    orvalis_chat_e2e.py EXECUTABLE SHOTS_DIR --case chat --peer PEER

chat: PEER (orvalis_services_peer) serves the friends protocol as in the friends login case; the root's settings
show the map's chat button also while no message is unread.  The first start's offer is taken and the login
typed on the X keyboard, and the host makes Anna a friend.  The chat button opens "Orvalis.Talks", empty; "Create
new chat" offers a chat with a friend, the friends list picks Anna and her conversation opens, where a message
typed on the X keyboard is sent: the host prints it as sent to Anna and its bubble is drawn as sent.  Back on the
map a message from her comes: its notice shows, and once the notice is closed the chat button counts it.

The program ends cleanly and starts again: "Orvalis.Talks" lists the conversation from "OrvalisTalks.bin".  It
ends again, the file is damaged, and the program starts with no conversation listed and its map working.

Each stage is waited for as logged or drawn and saved into SHOTS_DIR as chat-<n>-...
"""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_cloud_e2e as cloud  # noqa: E402
import orvalis_e2e as e2e  # noqa: E402
import orvalis_friends_e2e as friends  # noqa: E402

# --- What the program and the peer log and show -----------------------------------------------------------------

CHAT_LIST = "Orvalis.Talks"
CREATE_MENU = "Select action"
PICK_FRIEND = "Select a friend"
# The conversation dialog is logged under its caption before the friend's name is set into it.
CONVERSATION = "Talk with"

# The friend the host makes, the user's message (typed on the X keyboard: letters and spaces) and her answer.
FRIEND_ID = 7301
FRIEND = f"friends friend {FRIEND_ID} Anna 88001 0 0"
INCOMING = f"friends message {FRIEND_ID} See you there"
MESSAGE = "On the bridge"
PEER_FRIEND = rf"^friends friend {FRIEND_ID}$"
PEER_MESSAGE = rf"^friends message from {FRIEND_ID}$"
PEER_SENT = rf"^friends sent to user {FRIEND_ID}: {MESSAGE}$"

TALKS_FILE = "OrvalisTalks.bin"

# --- Where the user taps ----------------------------------------------------------------------------------------

# Points on an 800x480 screen with the default skin.  The chat button, the third status button, after the
# compass and the sound; the new-message notice's "Ignore", which lies over it; the chat list's first row (the
# rows begin under the filter field) and where its name and text are written; "Create new chat" and the first
# entry of its menu; the friends list's first row; the conversation's entry field, "Send" and where the first
# outgoing bubble's text is written; the screens' Back.
CHAT_BUTTON = (238, 24)
NOTICE_IGNORE = (287, 117)
FIRST_ROW = (400, 168)
FIRST_ROW_BOX = (56, 144, 300, 200)
CREATE = (400, 467)
CREATE_FRIENDS_CHAT = (400, 202)
FRIEND_ROW = (400, 168)
ENTRY_FIELD = (375, 231)
SEND = (667, 273)
OUTGOING_TEXT_BOX = (168, 52, 790, 76)
BACK = (30, 18)
# The darkest channel sum of a sent message's text; a message being sent is written in grey and a failed one in
# red, both lighter.
SENT_TEXT_LEVEL = 3 * 80


def ink(pixels, box):
    """The share of the box's sampled pixels darker than the list's light background: a row's name and text."""
    x0, y0, x1, y1 = box
    dark = count = 0
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            offset = (y * e2e.SCREEN_WIDTH + x) * 3
            dark += sum(pixels[offset:offset + 3]) < 3 * 128
            count += 1
    return dark / count


def darkest(pixels, box):
    """The smallest channel sum within the box."""
    x0, y0, x1, y1 = box
    return min(sum(pixels[(y * e2e.SCREEN_WIDTH + x) * 3:(y * e2e.SCREEN_WIDTH + x) * 3 + 3])
               for y in range(y0, y1) for x in range(x0, x1))


def open_chat_list(player, what):
    """Opens the chat list from the map's chat button; how much its first row holds."""
    shown = player.tap(CHAT_BUTTON, f"{what}-chat-list", CHAT_LIST)
    return ink(shown, FIRST_ROW_BOX)


def back_to_map(player, what):
    player.tap(BACK, f"{what}-back")


def log_in(player, peer):
    """The first start's offer and the login typed on the X keyboard, until the service is authorized."""
    player.wait_shown(friends.OFFER, "offer")
    player.tap(friends.OFFER_YES, "offer-yes", friends.LOGIN_DIALOG)
    player.type_into(cloud.LOGIN_FIELD, "Login", friends.LOGIN, "login")
    player.type_into(cloud.PASSWORD_FIELD, "Password", friends.PASSWORD, "password")
    player.tap(cloud.LOGIN_OK, "logged-in")
    print(f"states: {player.wait_state(friends.AUTHORIZED)}")
    peer.wait_lines(friends.PEER_ACCEPTED, player.program)


def talks_file(root):
    for folder, _, names in os.walk(root):
        if TALKS_FILE in names:
            return os.path.join(folder, TALKS_FILE)
    return None


def case_chat(executable, shots, peer_executable):
    settings = e2e.tapping_settings()
    settings.update({"EnableOrvalisFriends": 0, "TrustedCAFile": friends.PEER_CA,
                     "MapButtonOpt_OrvalisSMS": "[0] 1"})
    root = e2e.make_root(settings)
    print(f"device root {root}")
    if os.path.isdir(shots):
        for name in os.listdir(shots):
            if re.fullmatch(r"chat-\d+-.*\.png", name):
                os.remove(os.path.join(shots, name))
    programs = []
    peer = friends.Peer(peer_executable, os.path.join(root, friends.PEER_FOLDER))
    player = friends.Player(executable, root, shots, programs)
    player.prefix = "chat"
    environment = {"ORVALIS_ENDPOINTS": peer.endpoints}
    try:
        with e2e.running(shots, "chat", programs):
            player.run_log = e2e.Log(root)
            player.start("chat", environment)
            log_in(player, peer)

            peer.command(FRIEND)
            peer.wait_lines(PEER_FRIEND, player.program)
            player.shown, _ = e2e.settled_rgb(None, e2e.STAGE_TIMEOUT)

            # A new chat with Anna, and the message typed and sent in it.
            empty = open_chat_list(player, "empty")
            print(f"the empty chat list's first row has ink {empty:.3f}")
            player.tap(CREATE, "create", CREATE_MENU)
            player.tap(CREATE_FRIENDS_CHAT, "friends-chat", PICK_FRIEND)
            player.tap(FRIEND_ROW, "picked", CONVERSATION)
            player.tap(ENTRY_FIELD, "entry")
            e2e.run_tool(["xdotool", "type", "--delay", "80", MESSAGE])
            player.shown, _ = e2e.settled_rgb(player.shown, e2e.STAGE_TIMEOUT)
            player.screenshot("typed")
            player.tap(SEND, "send")
            print(peer.wait_lines(PEER_SENT, player.program))
            player.shown, _ = e2e.settled_rgb(None, e2e.STAGE_TIMEOUT)
            player.screenshot("sent")
            level = darkest(player.shown, OUTGOING_TEXT_BOX)
            print(f"the sent message is written at {level}")
            e2e.check(level < SENT_TEXT_LEVEL, "the message is not drawn as sent")
            back_to_map(player, "conversation")
            listed = ink(player.shown, FIRST_ROW_BOX)
            print(f"the chat list's first row has ink {listed:.3f}")
            e2e.check(listed > 2 * empty + 0.005, "the chat list does not show the new conversation")
            back_to_map(player, "list")

            # Her message: its notice, then the count on the chat button.
            before = player.shown
            peer.command(INCOMING)
            peer.wait_lines(PEER_MESSAGE, player.program)
            player.shown, changed = e2e.settled_rgb(before, e2e.STAGE_TIMEOUT)
            player.screenshot("notice")
            e2e.check(changed, "nothing showed the new message")
            counted = player.tap(NOTICE_IGNORE, "unread")
            e2e.check(e2e.changed_near(before, counted, CHAT_BUTTON, radius=20),
                      "the chat button does not count the unread message")
            e2e.close_cleanly(player.program, player.window, "the chat run")
            stored = talks_file(root)
            e2e.check(stored is not None, f"no {TALKS_FILE} under {root}")
            print(f"conversations kept in {stored}")

            # Restarted: the conversation is there again.
            player.shown = None
            player.start("chat-again", environment)
            print(player.log.wait_for(e2e.shown_line("Map"), player.program))
            player.shown, _ = e2e.settled_rgb(None, e2e.STAGE_TIMEOUT)
            again = open_chat_list(player, "restarted")
            print(f"after the restart the first row has ink {again:.3f}")
            e2e.check(again > 2 * empty + 0.005, "the conversation is not listed after the restart")
            back_to_map(player, "restarted")
            e2e.close_cleanly(player.program, player.window, "the restarted chat run")

            # Damaged: no conversation, and the map works.
            e2e.damage_in_place(stored)
            player.shown = None
            player.start("chat-damaged", environment)
            print(player.log.wait_for(e2e.shown_line("Map"), player.program))
            player.shown, _ = e2e.settled_rgb(None, e2e.STAGE_TIMEOUT)
            damaged = open_chat_list(player, "damaged")
            print(f"over a damaged file the first row has ink {damaged:.3f}")
            e2e.check(damaged < 2 * empty + 0.005, "a damaged file still lists a conversation")
            back_to_map(player, "damaged")
            e2e.close_cleanly(player.program, player.window, "the chat run over a damaged file")
        peer.stop()
    finally:
        for program in programs:
            program.stop()
        peer.stop()
    shutil.rmtree(root, ignore_errors=True)


def main():
    return e2e.peer_main(__doc__, "chat", case_chat)


if __name__ == "__main__":
    sys.exit(main())
