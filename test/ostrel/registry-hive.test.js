'use strict';
// LoadHive, UnloadHive, SaveRegistryKey and the privileges they enable for
// the length of a call. The probe records every AdjustTokenPrivileges that
// ostrel makes and reads the token's state afterwards.
//
// Wine is not Windows here (each case says where it holds, `on`):
// - Wine's user holds every privilege, so 1300/1314 never arise by
//   themselves: the probe takes them out of the token, as an ordinary
//   user's token lacks them, and both systems then answer alike.
// - RegSaveKeyW over an existing file succeeds under Wine (Windows: 183).
//   Under Wine that Windows path is reached by replacing ostrel's import of
//   the system function (the probe's Fail), a seam of the platform's loader
//   used only by the tests; the product has no switch for it. On Windows the
//   answer is also checked as the system gives it.
// - RegLoadKeyW under HKEY_CURRENT_USER succeeds under Wine.
// - Hive files are Wine's text format, not binary hives.
// Builds: the one Windows build of this run (harness.windowsBuild()).
const test = require('node:test');
const path = require('path');
const { lane, lastError, readerLines, readerText, scratchDir } = require('./common');
const { checkTable } = require('./batch');

const BOTH_ON_OFF = ['SeBackupPrivilege on', 'SeRestorePrivilege on', 'SeBackupPrivilege off', 'SeRestorePrivilege off'];
const BACKUP_ON_OFF = ['SeBackupPrivilege on', 'SeBackupPrivilege off'];
const CLEAR = { SeBackupPrivilege: false, SeRestorePrivilege: false };

test('hives', lane, async (t) => {
  const { host } = require('./common');
  const dir = scratchDir();
  const files = { saved: host().toHostPath(path.join(dir, `saved-${process.pid}.hiv`)), missing: host().toHostPath(path.join(dir, 'missing.hiv')) };
  await checkTable(
    t,
    [
      {
        name: 'SaveRegistryKey writes the tree; backup enabled then disabled',
        setup: (p, c) => {
          c.recordPrivileges();
          p.WriteValue(c.HKCU, c.K + '\\H\\sub', 'n', 4, '2a000000');
          p.WriteValue(c.HKCU, c.K + '\\H', 's', 1, '680069000000');
        },
        call: (a, c) => a.SaveRegistryKey(c.HKCU, c.K + '\\H', 0, c.data.saved),
        check: (p, c) => c.privileges(),
        result: undefined,
        expectCheck: [BACKUP_ON_OFF, CLEAR],
      },
      {
        name: 'LoadHive mounts the saved tree under HKEY_USERS',
        call: (a, c) => a.LoadHive(c.HKU, 'OstrelHive' + c.K.slice(-12).replace(/\W/g, ''), c.data.saved),
        check: (p, c) => [
          c.privileges(),
          JSON.stringify(p.Snapshot(c.HKU, 'OstrelHive' + c.K.slice(-12).replace(/\W/g, ''))) === JSON.stringify(p.Snapshot(c.HKCU, c.K + '\\H')),
        ],
        result: true,
        expectCheck: [[BOTH_ON_OFF, CLEAR], true],
      },
      {
        name: 'UnloadHive removes the mount',
        call: (a, c) => a.UnloadHive(c.HKU, 'OstrelHive' + c.K.slice(-12).replace(/\W/g, '')),
        check: (p, c) => [c.privileges(), p.Snapshot(c.HKU, 'OstrelHive' + c.K.slice(-12).replace(/\W/g, ''))],
        result: true,
        expectCheck: [[BOTH_ON_OFF, CLEAR], null],
      },
      {
        name: 'UnloadHive with nothing mounted: LastError only, false (Wine says 2)',
        on: ['wine'],
        why: "Windows' status for an unload with nothing mounted is not known here",
        call: (a, c) => a.UnloadHive(c.HKU, 'NothingMountedHere'),
        check: (p, c) => c.privileges(),
        result: false,
        lines: [lastError(2)],
        expectCheck: [BOTH_ON_OFF, CLEAR],
      },
      {
        name: 'LoadHive of a missing file: LastError and load ERROR lines, false',
        call: (a, c) => a.LoadHive(c.HKU, 'OstrelMissingHive', c.data.missing),
        check: (p, c) => c.privileges(),
        result: false,
        lines: [lastError(2), 'ERROR Failed to load registry hive. Error returned from system call: 2'],
        expectCheck: [BOTH_ON_OFF, CLEAR],
      },
      {
        name: 'LoadHive with a wrong argument type: privileges still on then off, no load',
        call: (a, c) => a.LoadHive(c.HKU, 7, c.data.saved),
        check: (p, c) => [c.privileges(), p.Snapshot(c.HKU, '').keys['7'] === undefined],
        result: false,
        lines: ['[NAPI-UTILS] [ostrel/LoadHive] Value to convert: IsNumber (type 3) = 7', readerText('LoadHive', 'string')],
        expectCheck: [[BOTH_ON_OFF, CLEAR], true],
      },
      {
        name: 'UnloadHive without subKey: false, no system call',
        call: (a, c) => a.UnloadHive(c.HKU),
        check: (p, c) => c.privileges(),
        result: false,
        lines: readerLines('UnloadHive', 1, 'string'),
        expectCheck: [BOTH_ON_OFF, CLEAR],
      },
      {
        name: 'SaveRegistryKey without flags: reader error text, backup disabled',
        call: (a, c) => a.SaveRegistryKey(c.HKCU, c.K + '\\H'),
        check: (p, c) => c.privileges(),
        result: readerText('SaveRegistryKey', 'string'),
        lines: readerLines('SaveRegistryKey', 2, 'number').concat(readerLines('SaveRegistryKey', 3, 'string')),
        expectCheck: [BACKUP_ON_OFF, CLEAR],
      },
      {
        name: 'SaveRegistryKey of a missing key: open ERROR, backup disabled',
        call: (a, c) => a.SaveRegistryKey(c.HKCU, c.K + '\\Missing', 0, c.data.missing),
        check: (p, c) => c.privileges(),
        result: 'ERROR Failed to open key. Error returned from system call: 2',
        lines: [lastError(2), 'ERROR Failed to open key. Error returned from system call: 2'],
        expectCheck: [BACKUP_ON_OFF, CLEAR],
      },
      {
        name: 'a privilege enabled before the call is disabled after it',
        on: ['wine'],
        why: 'its call is the unload with nothing mounted (Wine: 2)',
        setup: (p, c) => [p.SetPrivilege('SeBackupPrivilege', true), p.SetPrivilege('SeRestorePrivilege', true), p.Calls()],
        call: (a, c) => a.UnloadHive(c.HKU, 'NothingMountedHere'),
        check: (p, c) => c.privileges(),
        result: false,
        lines: [lastError(2)],
        expectCheck: [BOTH_ON_OFF, CLEAR],
      },
      {
        name: 'Wine: saving over an existing file succeeds',
        on: ['wine'],
        why: 'Windows answers 183 (the case after)',
        call: (a, c) => a.SaveRegistryKey(c.HKCU, c.K + '\\H', 0, c.data.saved),
        check: (p, c) => c.privileges(),
        result: undefined,
        expectCheck: [BACKUP_ON_OFF, CLEAR],
      },
      {
        name: 'Windows: saving over an existing file fails with 183 (b7)',
        on: ['windows'],
        call: (a, c) => a.SaveRegistryKey(c.HKCU, c.K + '\\H', 0, c.data.saved),
        check: (p, c) => c.privileges(),
        result: 'ERROR Failed to save key. Error returned from system call: b7',
        lines: [lastError(183), 'ERROR Failed to save key. Error returned from system call: b7'],
        expectCheck: [BACKUP_ON_OFF, CLEAR],
      },
      {
        name: 'Wine: LoadHive under HKEY_CURRENT_USER succeeds',
        on: ['wine'],
        why: "Windows' answer under HKEY_CURRENT_USER is not known here",
        call: (a, c) => [a.LoadHive(c.HKCU, 'OstrelCuHive', c.data.saved), a.UnloadHive(c.HKCU, 'OstrelCuHive')],
        check: (p, c) => c.privileges(),
        result: [true, true],
        expectCheck: [[...BOTH_ON_OFF, ...BOTH_ON_OFF], CLEAR],
      },
      // A text conversion that throws still closes the key and disables the
      // privileges: the frame answers null with its exception line.
      {
        name: 'a NUL in the file name: null, privileges disabled',
        call: (a, c) => [a.SaveRegistryKey(c.HKCU, c.K + '\\H', 0, 'C:\\a\0b'), a.LoadHive(c.HKU, 'OstrelNul', 'C:\\a\0b')],
        check: (p, c) => c.privileges(),
        result: [null, null],
        lines: [
          '[NAPI-UTILS] Got Exception in ostrel/SaveRegistryKey: name holds a NUL character',
          '[NAPI-UTILS] Got Exception in ostrel/LoadHive: name holds a NUL character',
        ],
        expectCheck: [[...BACKUP_ON_OFF, ...BOTH_ON_OFF], CLEAR],
      },
      // An ordinary user's token holds neither privilege: enabling them
      // succeeds with ERROR_NOT_ALL_ASSIGNED (1300), which the product does
      // not read, and the registry calls fail with 1314 (522). The probe takes
      // both out of the token, on Windows and under Wine alike; they are gone
      // for the rest of this child, so this case runs last.
      {
        name: "a token without the privileges (an ordinary user's): 1300 unread, then 1314 (522)",
        setup: (p, c) => [p.RemovePrivilege('SeBackupPrivilege'), p.RemovePrivilege('SeRestorePrivilege'), p.Calls()],
        call: (a, c) => [a.LoadHive(c.HKU, 'OstrelNoPrivilege', c.data.saved), a.SaveRegistryKey(c.HKCU, c.K + '\\H', 0, c.data.saved + '.new')],
        check: (p, c) => c.privileges(),
        result: [false, 'ERROR Failed to save key. Error returned from system call: 522'],
        lines: [
          lastError(1314),
          'ERROR Failed to load registry hive. Error returned from system call: 522',
          lastError(1314),
          'ERROR Failed to save key. Error returned from system call: 522',
        ],
        expectCheck: [
          [
            'SeBackupPrivilege on (1300)',
            'SeRestorePrivilege on (1300)',
            'SeBackupPrivilege off (1300)',
            'SeRestorePrivilege off (1300)',
            'SeBackupPrivilege on (1300)',
            'SeBackupPrivilege off (1300)',
          ],
          { SeBackupPrivilege: 'absent', SeRestorePrivilege: 'absent' },
        ],
      },
    ],
    { name: 'hive', data: files },
  );
});

test('hive paths a full-privilege user never takes by itself, through replaced imports', lane, async (t) => {
  const CANNOT = 'ERROR Cannot set Privileges';
  await checkTable(
    t,
    [
      {
        name: 'an ordinary user, through the seam: RegLoadKeyW answers 1314 (522)',
        setup: (p, c) => c.failImport('RegLoadKeyW', 1314),
        call: (a, c) => a.LoadHive(c.HKU, 'X', 'C:\\x.hiv'),
        check: (p, c) => c.privileges(),
        result: false,
        lines: [lastError(1314), 'ERROR Failed to load registry hive. Error returned from system call: 522'],
        expectCheck: [BOTH_ON_OFF, CLEAR],
      },
      {
        name: 'saving over an existing file, through the seam: 183 (b7)',
        setup: (p, c) => {
          c.failImport('RegSaveKeyW', 183);
          p.WriteValue(c.HKCU, c.K, 'v', 4, '00000000');
        },
        call: (a, c) => a.SaveRegistryKey(c.HKCU, c.K, 0, 'C:\\exists.hiv'),
        check: (p, c) => c.privileges(),
        result: 'ERROR Failed to save key. Error returned from system call: b7',
        lines: [lastError(183), 'ERROR Failed to save key. Error returned from system call: b7'],
        expectCheck: [BACKUP_ON_OFF, CLEAR],
      },
      {
        name: 'OpenProcessToken fails: LoadHive reports, still tries to disable',
        setup: (p) => {
          p.Restore();
          p.Fail('ADVAPI32.dll', 'OpenProcessToken', 0);
        },
        call: (a, c) => a.LoadHive(c.HKU, 'X', 'C:\\x.hiv'),
        result: false,
        lines: ['Failed OpenProcessToken', 'Failed OpenProcessToken', CANNOT, 'Failed OpenProcessToken', 'Failed OpenProcessToken'],
      },
      {
        name: 'LookupPrivilegeValueA fails: UnloadHive reports',
        setup: (p) => {
          p.Restore();
          p.Fail('ADVAPI32.dll', 'LookupPrivilegeValueA', 0);
        },
        call: (a, c) => a.UnloadHive(c.HKU, 'X'),
        result: false,
        lines: ['Failed LookupPrivilegeValue', 'Failed LookupPrivilegeValue', CANNOT, 'Failed LookupPrivilegeValue', 'Failed LookupPrivilegeValue'],
      },
      {
        name: 'AdjustTokenPrivileges fails: SaveRegistryKey returns at once',
        setup: (p) => {
          p.Restore();
          p.Fail('ADVAPI32.dll', 'AdjustTokenPrivileges', 0);
        },
        call: (a, c) => a.SaveRegistryKey(c.HKCU, c.K, 0, 'C:\\x.hiv'),
        result: CANNOT,
        lines: ['Failed AdjustTokenPrivileges', CANNOT],
      },
      {
        name: 'AdjustTokenPrivileges fails: LoadHive reads no argument',
        call: (a, c) => a.LoadHive(c.HKU),
        result: false,
        lines: ['Failed AdjustTokenPrivileges', 'Failed AdjustTokenPrivileges', CANNOT, 'Failed AdjustTokenPrivileges', 'Failed AdjustTokenPrivileges'],
      },
    ],
    { name: 'hivefault' },
  );
});
