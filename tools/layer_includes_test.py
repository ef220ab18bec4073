#!/usr/bin/env python3
"""The layering check on small trees of its own, and on this repository."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_includes  # noqa: E402

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class LayerIncludesTest(unittest.TestCase):
    def run_on(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                    f.write(text)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = layer_includes.main(['--root', root])
            return code, out.getvalue()

    def test_each_form_of_include_is_caught_and_named(self):
        cases = [
            ('quoted', '#include "retail/checkout/CardCharges.h"\n', 1),
            ('angled', '#include <retail/checkout/ui/X.h>\n', 1),
            ('spaced and indented', '  #  include "retail/checkout/X.h"\n', 1),
            ('after other lines', '#include "retail/sale/A.h"\n\n#include "retail/checkout/X.h"\n', 3),
        ]
        for label, text, line in cases:
            for name in ('src/retail/sale/Deep/Thing.cpp', 'src/retail/sale/Thing.h'):
                with self.subTest(label, file=name):
                    code, out = self.run_on({name: text})
                    self.assertEqual(code, 1)
                    self.assertIn(f'{name}:{line}: includes retail/checkout/', out)

    def test_allowed_includes_pass(self):
        cases = {
            'another subsystem from the sale': ('src/retail/sale/A.cpp', '#include "retail/shared/Ct.h"\n'),
            'a name that only starts alike': ('src/retail/sale/A.cpp', '#include "retail/checkoutish/X.h"\n'),
            'a mention outside an include': ('src/retail/sale/A.cpp', '// see retail/checkout/CardCharges.h\n'),
            'the checkout including the sale': ('src/retail/checkout/A.cpp', '#include "retail/sale/A.h"\n'),
            'the checkout outside the sale': ('src/retail/shell/A.cpp', '#include "retail/checkout/X.h"\n'),
        }
        for label, (name, text) in cases.items():
            with self.subTest(label):
                self.assertEqual(self.run_on({name: text}), (0, ''))

    def test_this_repository_keeps_its_layers(self):
        found = list(layer_includes.breaches(REPOSITORY))
        self.assertEqual(found, [], '\n'.join(f'{p}:{n}: includes {i}' for p, n, i, _ in found))


if __name__ == '__main__':
    unittest.main()
