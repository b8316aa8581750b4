#!/usr/bin/env python3
"""Reads the running program's task list through AT-SPI, as a screen reader
does, with no help from the program beyond its accessibility interfaces.

  read_grid.py headers   prints the column headers, separated by "|"
  read_grid.py focused   prints the cells of the row whose cell has the focus,
                         "|"-separated ("Header=text" each)

Exits non-zero when the program, its task list or a focused cell is not found.
"""
import sys

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    # A table's cells are its children: never walk into them.
    if node.getRole() == pyatspi.ROLE_TABLE:
        return
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def task_list():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or "pelloran" not in (app.name or "").lower():
            continue
        for node in walk(app):
            if node.getRole() == pyatspi.ROLE_TABLE and node.name == "Task list":
                return node
    sys.exit("no task list found through AT-SPI")


def headers(table):
    t = table.queryTable()
    return [t.getColumnHeader(c).name if t.getColumnHeader(c) else "" for c in range(t.nColumns)]


def focused_row(table):
    t = table.queryTable()
    for r in range(t.nRows):
        for c in range(t.nColumns):
            cell = t.getAccessibleAt(r, c)
            if cell is not None and cell.getState().contains(pyatspi.STATE_FOCUSED):
                names = headers(table)
                return [f"{names[k]}={t.getAccessibleAt(r, k).name}" for k in range(t.nColumns)]
    sys.exit("no focused cell in the task list")


def main():
    table = task_list()
    if sys.argv[1:] == ["headers"]:
        print("|".join(headers(table)))
    elif sys.argv[1:] == ["focused"]:
        print("|".join(focused_row(table)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
