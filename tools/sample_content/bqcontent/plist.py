"""Property lists in XML form with sorted keys, so the same data always gives the same bytes."""

import plistlib


def dumps(value):
    check(value, "")
    return plistlib.dumps(value, fmt=plistlib.FMT_XML, sort_keys=True)


def check(value, where):
    """Rejects values the engine's reader would not take back unchanged."""
    if isinstance(value, dict):
        for key, item in value.items():
            if not isinstance(key, str):
                raise TypeError("property-list key is not text at %s" % where)
            check(item, where + "/" + key)
    elif isinstance(value, (list, tuple)):
        for index, item in enumerate(value):
            check(item, "%s[%d]" % (where, index))
    elif isinstance(value, float):
        if value != value or value in (float("inf"), float("-inf")):
            raise ValueError("not a finite number at %s" % where)
    elif value is None:
        raise TypeError("no value at %s" % where)
    elif not isinstance(value, (str, int, bool)):
        raise TypeError("%s cannot go into a property list (%s)" % (type(value).__name__, where))
