"""The forms engine on the platform's own forms: entering setup loads them, with nothing prepared for them, and every
formset of the platform's drivers that belongs in setup is parsed, its conditions evaluated and its values read."""

import re

FORMSET = (r"^debug: Forms: formset (\S+): (\d+) pages, (\d+) controls \((\d+) shown, (\d+) greyed, (\d+) hidden, "
           r"(\d+) checks holding\), (\d+) of (\d+) values read$")
SUMMARY = r"^debug: Forms: (\d+) formsets, (\d+) pages, (\d+) controls, (\d+) variables, (\d+) parsed; tables (\S+)$"
MAIN = "7B59104A-C00D-4158-87FF-F04D6396A915"
AGAIN = r"^debug: Forms: rebuilt again \((.*)\): (.*), tables (\S+)$"


def test_platform_formsets_are_parsed_evaluated_and_read(boot):
    board = boot(switches=["send-form=all"])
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
    # The board's own formset: its root page and eight tabs, the settings its conditions hide and grey out, and
    # every value that fits a number read from its stores.
    assert re.search(r"^board: main formset of \d+ bytes published: 0x0$", board.log(), re.M), board.log()
    main = [g for g in lines if g[0].upper() == MAIN]
    assert len(main) == 1, board.log()
    main_pages, hidden, greyed, checks, read, questions = (int(main[0][i]) for i in (1, 5, 4, 6, 7, 8))
    assert main_pages == 9, main
    assert hidden >= 2 and greyed >= 1 and checks == 0, main  # no check holds on the defaults
    assert questions >= 10 and read == questions, main
    again = board.wait_for_log(AGAIN)
    assert again.group(2) == "the same" and again.group(3) == "consistent", board.log()
    # SendForm shows the forms in the graphical setup; leaving it returns from the call.
    board.leave_setup()
    board.wait_for_log(r"^board: SendForm of \d+ package lists returned ")
