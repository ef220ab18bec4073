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
    def run_on(self, files, main=True, also=None):
        """Writes `files` ({path: text}) into a tree of their own, with the host folders a tree has, and checks
        it: (exit code, printed lines) through main, or the breaches with another table of exceptions."""
        with tempfile.TemporaryDirectory() as root:
            for folder in ('src/host/db', 'src/host/ui', 'src/host/records', 'src/host/app', 'src/host/settings'):
                os.makedirs(os.path.join(root, folder))
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                    f.write(text)
            if not main:
                return list(layer_includes.breaches(root, also=also if also is not None else layer_includes.ALSO))
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = layer_includes.main(['--root', root])
            return code, out.getvalue()

    def test_each_forbidden_include_is_named_with_its_file_and_line(self):
        cases = [
            # (what, including file, its text, line named, included name as named)
            ('the shared records on a subsystem', 'src/retail/shared/Ct.cpp',
             '#include "retail/sale/SalesTransactionObject.h"\n', 1, 'retail/sale/SalesTransactionObject.h'),
            ('the sale on the checkout built on it', 'src/retail/sale/SalesTransactionObject.cpp',
             '#include "retail/checkout/CardCharges.h"\n', 1, 'retail/checkout/CardCharges.h'),
            ('sideways, on a subsystem listed after it', 'src/retail/print/PrintForm.cpp',
             '#include "retail/history/RetailTransactionsObject.h"\n', 1, 'retail/history/RetailTransactionsObject.h'),
            ('a subsystem on the top-level screens', 'src/retail/checkout/terminal/EcrProtocol.cpp',
             '#include "retail/shell/ui/RetailModule.h"\n', 1, 'retail/shell/ui/RetailModule.h'),
            ('logic on its own screens', 'src/retail/print/PrintLayouts.cpp',
             '#include "retail/print/ui/PrinterSetupViewController.h"\n', 1,
             'retail/print/ui/PrinterSetupViewController.h'),
            ('the sale object on the sale screen', 'src/retail/sale/SalesTransactionObject.h',
             '#include <retail/sale/ui/SalesContainerViewController.h>\n', 1, 'retail/sale/ui/SalesContainerViewController.h'),
            ('screens on screens built on them', 'src/retail/sale/ui/SalesContainerViewController.cpp',
             '#include "retail/history/ui/SalesHistoryViewController.h"\n', 1,
             'retail/history/ui/SalesHistoryViewController.h'),
            ('relative, up one folder', 'src/retail/sale/SaleHeldMoney.cpp',
             '#include "../checkout/CardCharges.h"\n', 1, '../checkout/CardCharges.h'),
            ('relative, from a folder below', 'src/retail/sale/customer/SalesCustomerRules.cpp',
             '#include "../../shell/ui/RetailModule.h"\n', 1, '../../shell/ui/RetailModule.h'),
            ('relative, into its own screens', 'src/retail/checkout/CardCharges.cpp',
             '#include "./ui/SalesPaymentViewController.h"\n', 1, './ui/SalesPaymentViewController.h'),
            ('the host on the module, quoted', 'src/host/db/RecordQuery.cpp',
             '#include "retail/shared/Ct.h"\n', 1, 'retail/shared/Ct.h'),
            ('the host on the module, angled', 'src/host/ui/XLNViewController.h',
             '#include <retail/sale/SalesTransactionObject.h>\n', 1, 'retail/sale/SalesTransactionObject.h'),
            ('the host on the module, relative', 'src/host/db/RecordQuery.cpp',
             '#include "../../retail/shared/Ct.h"\n', 1, '../../retail/shared/Ct.h'),
            ('spaced and indented, after other lines', 'src/retail/shared/PosTranMaster.cpp',
             '#include "retail/shared/Ct.h"\n\n  #  include "retail/demo/DemoKeys.h"\n', 3, 'retail/demo/DemoKeys.h'),
            ('the module\'s records on the host\'s screens', 'src/retail/checkout/SalesSummaryRows.h',
             '#include "ui/controls/ModelDataPickerObject.h"\n', 1, 'ui/controls/ModelDataPickerObject.h'),
            ('the module\'s records on the host\'s application', 'src/retail/demo/DemoDocuments.cpp',
             '#include "app/AppDelegate.h"\n', 1, 'app/AppDelegate.h'),
            ('the host\'s records on its screens', 'src/host/transaction/TransactionsObject.cpp',
             '#include "ui/XLNProgressHUD.h"\n', 1, 'ui/XLNProgressHUD.h'),
            ('the host\'s records on the settings screen among them', 'src/host/sync/SynchroDB.cpp',
             '#include "settings/GeneralSettingsViewController.h"\n', 1, 'settings/GeneralSettingsViewController.h'),
            ('the host\'s screens on the module\'s records', 'src/host/ui/XLNViewController.cpp',
             '#include "retail/shared/Ct.h"\n', 1, 'retail/shared/Ct.h'),
            ('the host\'s application on the module\'s screens', 'src/host/app/AppDelegate.cpp',
             '#include "retail/shell/ui/RetailModule.h"\n', 1, 'retail/shell/ui/RetailModule.h'),
            ('a folder the table does not name', 'src/retail/newthing/Thing.cpp',
             '#include "retail/shared/Ct.h"\n', 1, 'retail/shared/Ct.h'),
            ('into a folder the table does not name', 'src/retail/shell/ui/RetailModule.cpp',
             '#include "retail/newthing/Thing.h"\n', 1, 'retail/newthing/Thing.h'),
        ]
        for what, name, text, line, included in cases:
            with self.subTest(what):
                code, out = self.run_on({name: text})
                self.assertEqual(code, 1, out)
                self.assertEqual(out.count('\n'), 1, out)
                self.assertTrue(out.startswith(f'{name}:{line}: includes {included}: '), out)

    def test_allowed_includes_pass(self):
        cases = {
            'a subsystem on the shared records': ('src/retail/sale/A.cpp', '#include "retail/shared/Ct.h"\n'),
            'a subsystem on one listed before it': ('src/retail/checkout/A.cpp',
                                                    '#include "retail/sale/SalesTransactionObject.h"\n'),
            'a folder below a subsystem on the subsystem': ('src/retail/checkout/terminal/A.cpp',
                                                            '#include "retail/checkout/CardCharges.h"\n'),
            'the subsystem on a folder below it': ('src/retail/checkout/A.cpp',
                                                   '#include "retail/checkout/terminal/EcrProtocol.h"\n'),
            'screens on their own logic': ('src/retail/print/ui/A.cpp', '#include "retail/print/PrintForm.h"\n'),
            'screens on the logic of a subsystem listed after theirs': (
                'src/retail/sale/ui/A.cpp', '#include "retail/history/RetailTransactionsObject.h"\n'),
            'screens on screens listed before them': ('src/retail/history/ui/details/A.cpp',
                                                      '#include "retail/sale/ui/SalesContainerViewController.h"\n'),
            'the top on anything of the module': ('src/retail/shell/ui/A.cpp',
                                                  '#include "retail/storetx/ui/X.h"\n#include "retail/demo/D.h"\n'),
            'the module\'s own file at its root': ('src/retail/retail.cpp', '#include "retail/shell/ui/RetailModule.h"\n'),
            'a folder whose name only starts alike': ('src/retail/sale/A.cpp', '#include "retail/sale/uix/B.h"\n'),
            'relative, within its folder': ('src/retail/sale/customer/A.cpp', '#include "../SaleHeldMoney.h"\n'),
            'the module on the host': ('src/retail/shared/A.cpp', '#include "db/PersistentRecord.h"\n'),
            'the module\'s records on the host\'s records of its application folder': (
                'src/retail/shared/A.cpp', '#include "app/GlobalsDelegateObject.h"\n#include "app/DataFolderLock.h"\n'),
            'the host\'s screens on its records': ('src/host/ui/A.cpp', '#include "db/Fetched.h"\n'),
            'the host\'s settings screen on its screens': ('src/host/settings/GeneralSettingsViewController.cpp',
                                                          '#include "ui/XLNViewController.h"\n'),
            'the module\'s screens on the host\'s screens': ('src/retail/sale/ui/A.cpp',
                                                             '#include "app/AppDelegate.h"\n'),
            'the host on itself': ('src/host/ui/A.cpp', '#include "records/Dt.h"\n#include <db/Fetched.h>\n'),
            'system and library headers': ('src/retail/shared/A.cpp', '#include <QString>\n#include "gtest/gtest.h"\n'),
            'a mention outside an include': ('src/retail/shared/A.cpp', '// see retail/checkout/CardCharges.h\n'),
        }
        for what, (name, text) in cases.items():
            with self.subTest(what):
                self.assertEqual(self.run_on({name: text}), (0, ''))

    def test_a_pair_of_the_exceptions_passes_and_only_that_pair(self):
        files = {'src/retail/sale/A.cpp': '#include "retail/checkout/B.h"\n#include "retail/print/C.h"\n'}
        also = [('src/retail/sale', 'src/retail/checkout', 'a reason')]
        found = self.run_on(files, main=False, also=also)
        self.assertEqual([(p, n, i) for p, n, i, _ in found], [('src/retail/sale/A.cpp', 2, 'retail/print/C.h')])

    def test_every_exception_names_two_folders_of_the_table_and_a_reason(self):
        for a, b, why in layer_includes.ALSO:
            with self.subTest(f'{a} -> {b}'):
                self.assertIn(a, layer_includes.entries())
                self.assertIn(b, layer_includes.entries())
                self.assertTrue(why.strip())

    def test_each_file_goes_to_the_library_of_its_longest_entry(self):
        files = {
            'src/host/db/A.cpp': 'tameio_host_logic',
            'src/host/app/GlobalsDelegateObject.h': 'tameio_host_logic',
            'src/host/app/GlobalsDelegateObject.cpp': 'tameio_host_logic',
            'src/host/app/GlobalsDelegateObjectView.cpp': 'tameio_host',
            'src/host/app/AppDelegate.cpp': 'tameio_host',
            'src/host/settings/SetupSettings.cpp': 'tameio_host_logic',
            'src/host/settings/GeneralSettingsViewController.h': 'tameio_host',
            'src/retail/print/fiscal/A.cpp': 'tameio_retail_logic',
            'src/retail/print/ui/choose/A.cpp': 'tameio_retail',
            'src/retail/goodsreceipt/list/A.cpp': 'tameio_retail',
            'src/retail/retail.cpp': 'tameio_retail',
        }
        with tempfile.TemporaryDirectory() as root:
            for path in list(files) + ['src/retail/newthing/Thing.cpp']:
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                open(os.path.join(root, path), 'w').close()
            for library in layer_includes.LIBRARIES:
                with self.subTest(library):
                    given = sorted(layer_includes.library_sources(root, library))
                    self.assertEqual(given, sorted(p for p, lib in files.items() if lib == library))

    def test_every_file_of_this_repository_is_built_into_one_library(self):
        given = [p for library in layer_includes.LIBRARIES for p in layer_includes.library_sources(REPOSITORY, library)]
        self.assertEqual(len(given), len(set(given)))
        self.assertEqual(sorted(set(layer_includes.sources(REPOSITORY)) - set(given)), [])

    def test_a_library_the_table_does_not_name_is_refused(self):
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            self.assertEqual(layer_includes.main(['--root', REPOSITORY, '--library', 'tameio_everything']), 2)
        self.assertIn('tameio_everything', err.getvalue())

    def test_this_repository_keeps_its_layers(self):
        found = list(layer_includes.breaches(REPOSITORY))
        self.assertEqual(found, [], '\n'.join(f'{p}:{n}: includes {i}: {w}' for p, n, i, w in found))


if __name__ == '__main__':
    unittest.main()
