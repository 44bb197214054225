# Reads a property list with Python's own reader and prints its keys as JSON, the data as hexadecimal,
# so the tests check what we write against an implementation that is not ours.
import json
import plistlib
import sys

with open(sys.argv[1], "rb") as f:
    root = plistlib.load(f)

out = {}
for key, value in root.items():
    if isinstance(value, bytes):
        out[key] = {"data": value.hex()}
    else:
        out[key] = value
print(json.dumps(out, ensure_ascii=True))
