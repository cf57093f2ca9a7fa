"""JSON objects that remember where they start in their file, so a message about a stage or a
section can name its line and column as the lint does. Standard library only."""
import json
import json.decoder
import json.scanner


class Located(dict):
    """A JSON object with the line and column (1-based) of its opening brace."""
    line = 1
    column = 1


def loads(text):
    """Parses text as json.loads does; every object is a Located."""
    decoder = json.JSONDecoder(object_pairs_hook=Located)

    def parse_object(s_and_end, *args):
        text, after_brace = s_and_end
        obj, end = json.decoder.JSONObject(s_and_end, *args)
        brace = after_brace - 1
        obj.line = text.count("\n", 0, brace) + 1
        obj.column = brace - (text.rfind("\n", 0, brace) + 1) + 1
        return obj, end

    decoder.parse_object = parse_object
    decoder.scan_once = json.scanner.py_make_scanner(decoder)
    return decoder.decode(text)


def load(path):
    with open(path, encoding="utf-8") as f:
        return loads(f.read())
