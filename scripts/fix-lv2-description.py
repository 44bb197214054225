#!/usr/bin/env python3
"""Corrects the plug-in description that JUCE 7.0.5's generator writes into an LV2 bundle.

Run by the build right after the generator, on the bundle folder:
    fix-lv2-description.py BUNDLE CLASS
where CLASS is the plug-in's LV2 class (for example lv2:MIDIPlugin).

- Scale points: the generator gives every enumerated parameter scale points normalised to 0..1,
  while its range, its default and the values the plug-in takes and reports are plain (Key 0..11).
  A host labels the values by the scale points, so each one gets the plain value it stands for.
- Class: the generator types every plug-in that is not an instrument as plain lv2:Plugin; the
  plug-in gets its class beside it, and doap:Project, which its maintainer and release describe.
- Maintainer: the generator writes the company's homepage and email as IRIs even when they are
  empty (<>, which a reader resolves to dsp.ttl itself); empty ones are left out, and an email
  without a scheme becomes a mailto: address.

The generator rewrites dsp.ttl whole on every build; a file that carries the mark below has
already been corrected and is left alone.
"""
import pathlib
import re
import sys

MARK = "# Scale points, class and maintainer corrected after generation.\n"
NUMBER = r"([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)"


def plain_text(value):
    """A scale point's value as Turtle: an integer where it is one, else a short decimal."""
    if abs(value - round(value)) < 1e-4:
        return "{:.1f}".format(round(value))
    return "{:.6g}".format(value)


def fix_scale_points(block):
    """One parameter's statements, its normalised scale points made plain."""
    if "lv2:scalePoint" not in block:
        return block
    lowest = re.search(r"lv2:minimum\s+" + NUMBER, block)
    highest = re.search(r"lv2:maximum\s+" + NUMBER, block)
    if lowest is None or highest is None:
        raise ValueError("a parameter with scale points but no range:\n" + block)
    lo, hi = float(lowest.group(1)), float(highest.group(1))

    def plain(match):
        normalised = float(match.group(2))
        if not 0.0 <= normalised <= 1.0:
            raise ValueError("a scale point outside 0..1:\n" + block)
        return match.group(1) + plain_text(lo + normalised * (hi - lo))

    return re.sub(r"(rdf:value\s+)" + NUMBER, plain, block)


def fix_plugin(block, plugin_class):
    """The plug-in's own statements: its class, and a maintainer with absolute IRIs only."""
    classes = [plugin_class] if plugin_class != "lv2:Plugin" else []
    types = " , ".join(classes + ["lv2:Plugin", "doap:Project"])
    block, count = re.subn(r"\ta lv2:Plugin ;", "\ta " + types + " ;", block)
    if count != 1:
        raise ValueError("the plug-in's type was not found")
    block = re.sub(r"\n\t\tfoaf:(homepage|mbox) <> ;", "", block)
    block = re.sub(r"(foaf:mbox <)(?![a-zA-Z][a-zA-Z0-9+.-]*:)", r"\1mailto:", block)
    return block


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: fix-lv2-description.py BUNDLE CLASS")
    dsp = pathlib.Path(sys.argv[1]) / "dsp.ttl"
    text = dsp.read_text(encoding="utf-8")
    if text.startswith(MARK):
        return

    blocks = text.split("\n\n")
    fixed = []
    plugins = 0
    for block in blocks:
        if "\ta lv2:Parameter ;" in block:
            block = fix_scale_points(block)
        elif block.startswith("<") and "\ta lv2:Plugin ;" in block:
            block = fix_plugin(block, sys.argv[2])
            plugins += 1
        fixed.append(block)
    if plugins != 1:
        sys.exit("fix-lv2-description.py: expected one plug-in in " + str(dsp) + ", found " + str(plugins))

    temporary = dsp.with_suffix(".ttl.new")
    temporary.write_text(MARK + "\n\n".join(fixed), encoding="utf-8")
    temporary.replace(dsp)


if __name__ == "__main__":
    try:
        main()
    except ValueError as error:
        sys.exit("fix-lv2-description.py: " + str(error))
