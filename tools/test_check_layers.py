import subprocess

import check_layers


def make_tree(root, files):
    subprocess.run(["git", "init", "-q", str(root)], check=True)
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def test_reports_includes_against_the_direction(tmp_path):
    make_tree(tmp_path, {
        "base/a.h": '#include "uefi/types.h"\n',
        "gui/widgets/w.cpp": '#include "engine/core/engine.h"\n#include <agg_basics.h>\n',
        "boards/qemu/b.cpp": '#include "engine/x.h"\n',
        "net/n.cpp": '#include "gui/runtime/r.h"\n',
    })
    errors = [e for f in check_layers.tracked_sources(tmp_path) for e in check_layers.check_file(tmp_path, f)]
    assert sorted(errors) == [
        "base/a.h:1: base/ may not include uefi/types.h",
        "boards/qemu/b.cpp:1: boards/qemu/ may not include engine/x.h",
        "gui/widgets/w.cpp:1: gui/ may not include engine/core/engine.h",
        "gui/widgets/w.cpp:2: agg_basics.h is drawn through gui/graphics/ alone",
        "net/n.cpp:1: net/ may not include gui/runtime/r.h",
    ]


def test_accepts_what_the_direction_allows(tmp_path):
    make_tree(tmp_path, {
        "protocols/p.h": '#include "base/status.h"\n#include "uefi/types.h"\n',
        "engine/core/e.cpp": '#include "codecs/bmp.h"\n#include "resources/strings/string_ids.h"\n#include <vector>\n',
        "gui/graphics/canvas.cpp": "#include <ft2build.h>\n#include <png.h>\n#include \"base/status.h\"\n",
        "setup/frontend/f.cpp": '#include "engine/forms/form.h"\n#include "gui/widgets/button.h"\n',
        "driver/d.cpp": '#include "setup/frontend/f.h"\n#include "boards/qemu/x.h"\n',
        "tests/unit/t.cpp": '#include "boards/qemu/x.h"\n#include <agg_basics.h>\n',
    })
    errors = [e for f in check_layers.tracked_sources(tmp_path) for e in check_layers.check_file(tmp_path, f)]
    assert errors == []
