"""The forms engine on the platform's own forms: entering setup loads them, with nothing prepared for them, and every
formset of the platform's drivers that belongs in setup is parsed, its conditions evaluated and its values read. The
board's own formset is answered by the board's forms driver: its routed and name/value stores are read through
configuration strings, its callback questions are called, and an edit made through the browser stays the engine's."""

import re

FORMSET = (r"^debug: Forms: formset (\S+): (\d+) pages, (\d+) controls \((\d+) shown, (\d+) greyed, (\d+) hidden, "
           r"(\d+) checks holding\), (\d+) of (\d+) values read$")
SUMMARY = r"^debug: Forms: (\d+) formsets, (\d+) pages, (\d+) controls, (\d+) variables, (\d+) parsed; tables (\S+)$"
MAIN = "7B59104A-C00D-4158-87FF-F04D6396A915"
AGAIN = r"^debug: Forms: rebuilt again \((.*)\): (.*), tables (\S+)$"
TEMPLATE = r"^debug: Forms: template row on page \d+ \(form (\d+)\): list of kind (\d+) in variable (\d+), (\d+) entries$"
CALLBACK = r"^board: forms driver: callback (\d+) question (\d+) value (\d+)$"
FORM_OPEN, RETRIEVE = 3, 2


def test_platform_formsets_are_parsed_evaluated_and_read(boot):
    board = boot(switches=["send-form=all", "forms-driver=exercise"])
    board.wait_for_log(r"^debug: Boot: entering setup")
    summary = board.wait_for_log(SUMMARY)
    formsets, pages, controls, variables, parsed = (int(v) for v in summary.groups()[:5])
    assert summary.group(6) == "consistent", board.log()
    lines = [m.groups() for m in re.finditer(FORMSET[1:-1], board.log())]
    assert len(lines) == formsets >= 3, board.log()
    assert parsed + 1 >= formsets, "the platform's formsets are none the image knows; the board's own is"
    assert sum(int(g[1]) for g in lines) + 1 <= pages
    assert sum(int(g[3]) for g in lines) > 20, "controls are shown"
    assert sum(int(g[5]) for g in lines) > 0, "some conditions hide what they guard"
    assert sum(int(g[7]) for g in lines) > 5, "values come from the platform's stores"
    # The board's own formset: its root page and eight tabs with their forms (among them the CPU features and USB
    # configuration forms of the default favourites), the settings its conditions hide and grey out, and
    # every value that fits a number read from its stores.
    assert re.search(r"^board: main formset of \d+ bytes published: 0x0$", board.log(), re.M), board.log()
    main = [g for g in lines if g[0].upper() == MAIN]
    assert len(main) == 1, board.log()
    main_pages, hidden, greyed, checks, read, questions = (int(main[0][i]) for i in (1, 5, 4, 6, 7, 8))
    assert main_pages == 16, main
    assert hidden >= 2 and greyed >= 1 and checks == 0, main  # no check holds on the defaults
    # The engine's own lists (the boot order and the counts of boot options and entries, which the boot phase
    # writes, the word that the exit rows test, which only setup holds, and the two driver-health counts, which setup
    # writes when it lists them) have nothing stored yet.
    assert questions >= 10 and read + 6 >= questions, main
    again = board.wait_for_log(AGAIN)
    assert again.group(2) == "the same" and again.group(3) == "consistent", board.log()
    # SendForm shows the forms in the graphical setup; leaving it returns from the call.
    board.leave_setup()
    board.wait_for_log(r"^board: SendForm of \d+ package lists returned ")

    # The board's stores answer through configuration strings: the byte range through Config Routing, the
    # name/value store value by value, so every value of the formset above was read from them.
    log = board.log()
    assert re.search(r"^board: forms driver: asked for BoardDevice&OFFSET=0&WIDTH=8$", log, re.M), log
    assert re.search(r"^board: forms driver: asked for &LedBrightness$", log, re.M), log
    assert re.search(r"^board: forms driver: asked for &LedBlink$", log, re.M), log
    # Every callback question hears the form open and is asked for its value once the values are loaded.
    calls = [tuple(int(v) for v in m.groups()) for m in re.finditer(CALLBACK[1:-1], log)]
    opened = {q for action, q, _ in calls if action == FORM_OPEN}
    retrieved = {q: v for action, q, v in calls if action == RETRIEVE}
    assert len(opened) >= 5 and opened == set(retrieved), calls
    assert 30 in retrieved.values(), "the case fan minimum as its store holds it"
    # An edit made through the browser is the engine's: the store still holds what it had, and nothing was routed
    # to it, as nothing was saved.
    held = board.wait_for_log(r"^board: forms exercise: browser holds OFFSET=0&WIDTH=8&VALUE=([0-9a-f]{16}): 0x0$")
    assert bytes.fromhex(held.group(1))[::-1][:4] == bytes([5, 1, 0, 30]), held.group(0)
    assert re.search(r"^board: forms exercise: fan spin-up edited to 17: 0x0; the store still holds 5$", log, re.M)
    assert "store received" not in log
    # The advanced tab's template row stands for the formsets parsed, the platform's among them.
    template = board.wait_for_log(TEMPLATE)
    assert template.groups()[:3] == ("10010", "14", "18"), template.group(0)
    assert int(template.group(4)) == parsed >= 3, template.group(0)
