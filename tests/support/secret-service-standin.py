#!/usr/bin/python3
# A stand-in for the desktop's Secret Service on a private D-Bus session of its own: one
# collection, the default, locked; every unlock asks through a prompt that completes DELAY_MS
# later, as a user answering the desktop's unlock dialog does. Prints "ready <bus address>";
# SIGUSR1 locks the collection again,
# SIGUSR2 makes it refuse to store anything from then on; ends, with its bus, when its standard input closes.
import os
import signal
import subprocess
import sys
import tempfile

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BASE = "/org/freedesktop/secrets"
SERVICE = "org.freedesktop.Secret.Service"
COLLECTION = "org.freedesktop.Secret.Collection"
ITEM = "org.freedesktop.Secret.Item"
PROMPT = "org.freedesktop.Secret.Prompt"
SESSION = "org.freedesktop.Secret.Session"
PROPS = "org.freedesktop.DBus.Properties"
COLLECTION_PATH = BASE + "/collection/login"

delay_ms = int(sys.argv[1])
locked = True
refusing = False
items = {}  # path -> {"attributes": {...}, "label": str, "secret": bytes}
counter = [0]


def next_path(kind):
    counter[0] += 1
    return "%s/%s/%d" % (BASE, kind, counter[0])


class Prompt(dbus.service.Object):
    def __init__(self, bus, action):
        self.path = next_path("prompt")
        dbus.service.Object.__init__(self, bus, self.path)
        self.action = action

    @dbus.service.method(PROMPT, in_signature="s")
    def Prompt(self, window_id):
        def complete():
            result = self.action()
            self.Completed(False, result)
            return False
        GLib.timeout_add(delay_ms, complete)

    @dbus.service.method(PROMPT)
    def Dismiss(self):
        self.Completed(True, dbus.String("", variant_level=1))

    @dbus.service.signal(PROMPT, signature="bv")
    def Completed(self, dismissed, result):
        pass


class Session(dbus.service.Object):
    @dbus.service.method(SESSION)
    def Close(self):
        pass


def secret_of(path, session):
    return dbus.Struct((dbus.ObjectPath(session), dbus.ByteArray(b""),
                        dbus.ByteArray(items[path]["secret"]), "text/plain"),
                       signature="oayays")


class Item(dbus.service.Object):
    def __init__(self, bus, path):
        dbus.service.Object.__init__(self, bus, path)
        self.path = path

    @dbus.service.method(ITEM, out_signature="o")
    def Delete(self):
        def remove():
            items.pop(self.path, None)
            self.remove_from_connection()
            return dbus.ObjectPath("/", variant_level=1)
        if locked:
            return Prompt(bus, lambda: (unlock(), remove())[1]).path
        remove()
        return "/"

    @dbus.service.method(ITEM, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        return secret_of(self.path, session)

    @dbus.service.method(ITEM, in_signature="(oayays)")
    def SetSecret(self, secret):
        items[self.path]["secret"] = bytes(secret[2])

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        entry = items.get(self.path, {"attributes": {}, "label": ""})
        return {"Locked": dbus.Boolean(locked),
                "Attributes": dbus.Dictionary(entry["attributes"], signature="ss"),
                "Label": entry["label"], "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        pass


def unlock():
    global locked
    locked = False


def create_item(properties, secret, replace):
    attributes = {str(k): str(v) for k, v in
                  properties.get("org.freedesktop.Secret.Item.Attributes", {}).items()}
    label = str(properties.get("org.freedesktop.Secret.Item.Label", ""))
    path = None
    if replace:
        for p, entry in items.items():
            if entry["attributes"] == attributes:
                path = p
    if path is None:
        path = next_path("collection/login/item")
        Item(bus, path)
    items[path] = {"attributes": attributes, "label": label, "secret": bytes(secret[2])}
    return dbus.ObjectPath(path)


class Collection(dbus.service.Object):
    @dbus.service.method(COLLECTION, in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        if refusing:
            raise dbus.exceptions.DBusException(
                "the keyring is read-only", name="org.freedesktop.DBus.Error.AccessDenied")
        if locked:
            def created():
                unlock()
                return dbus.ObjectPath(create_item(properties, secret, replace), variant_level=1)
            return "/", Prompt(bus, created).path
        return create_item(properties, secret, replace), "/"

    @dbus.service.method(COLLECTION, in_signature="a{ss}", out_signature="ao")
    def SearchItems(self, attributes):
        return dbus.Array(search(attributes), signature="o")

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Items": dbus.Array(list(items), signature="o"), "Label": "login",
                "Locked": dbus.Boolean(locked), "Created": dbus.UInt64(0),
                "Modified": dbus.UInt64(0)}

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        pass


def search(attributes):
    wanted = {str(k): str(v) for k, v in attributes.items()}
    return [p for p, e in items.items()
            if all(e["attributes"].get(k) == v for k, v in wanted.items())]


class Service(dbus.service.Object):
    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, value):
        if algorithm != "plain":
            raise dbus.exceptions.DBusException(
                "only plain", name="org.freedesktop.DBus.Error.NotSupported")
        path = next_path("session")
        Session(bus, path)
        return dbus.String("", variant_level=1), path

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        found = search(attributes)
        empty = dbus.Array([], signature="o")
        if locked:
            return empty, dbus.Array(found, signature="o")
        return dbus.Array(found, signature="o"), empty

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        if not locked:
            return dbus.Array(objects, signature="o"), "/"
        def unlocked():
            unlock()
            return dbus.Array(objects, signature="o", variant_level=1)
        return dbus.Array([], signature="o"), Prompt(bus, unlocked).path

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo")
    def Lock(self, objects):
        global locked
        locked = True
        return dbus.Array(objects, signature="o"), "/"

    @dbus.service.method(SERVICE, in_signature="aoo", out_signature="a{o(oayays)}")
    def GetSecrets(self, paths, session):
        return dbus.Dictionary({p: secret_of(p, session) for p in paths if p in items},
                               signature="o(oayays)")

    @dbus.service.method(SERVICE, in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        return COLLECTION_PATH if name == "default" else "/"

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Collections": dbus.Array([COLLECTION_PATH], signature="o")}

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        pass


def refuse():
    global refusing
    refusing = True
    return True


def relock():
    global locked
    locked = True
    return True


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# No service directories: nothing may be started on demand in the stand-in's place.
workdir = tempfile.mkdtemp(prefix="carrental-bus-")
config = os.path.join(workdir, "bus.conf")
with open(config, "w") as f:
    f.write(BUS_CONFIG % workdir)
daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                           "--print-address=1"], stdout=subprocess.PIPE, text=True)
address = daemon.stdout.readline().strip()
os.environ["DBUS_SESSION_BUS_ADDRESS"] = address

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
Service(bus, BASE)
Collection(bus, COLLECTION_PATH)
Collection(bus, BASE + "/aliases/default")
name = dbus.service.BusName("org.freedesktop.secrets", bus, do_not_queue=True)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, relock)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, refuse)
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN | GLib.IO_ERR,
                  lambda *args: loop.quit())
print("ready " + address, flush=True)
try:
    loop.run()
finally:
    daemon.terminate()
    daemon.wait()
    for entry in os.listdir(workdir):
        os.unlink(os.path.join(workdir, entry))
    os.rmdir(workdir)
    os._exit(0)  # without releasing the name on a bus that is gone
