import java.io.File;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeSet;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * Checks that a host's classes declare exactly the public methods of the generated
 * skeleton: the same names, JNI signatures, static and native modifiers. Usage:
 * ContractCheck SKELETON_CLASSES HOST_CLASSPATH. Exits 1, naming each difference.
 */
public final class ContractCheck {
    public static void main(String[] argv) throws Exception {
        if (argv.length != 2) {
            System.err.println("usage: ContractCheck SKELETON_CLASSES HOST_CLASSPATH");
            System.exit(2);
        }
        Path skeleton = Paths.get(argv[0]);
        List<String> names;
        try (Stream<Path> files = Files.walk(skeleton)) {
            names = files.filter(p -> p.toString().endsWith(".class"))
                    .map(p -> skeleton.relativize(p).toString().replace(File.separatorChar, '.').replaceAll("\\.class$", ""))
                    .sorted().collect(Collectors.toList());
        }
        ClassLoader platform = ClassLoader.getPlatformClassLoader();
        URLClassLoader generated = new URLClassLoader(new URL[] {skeleton.toUri().toURL()}, platform);
        List<URL> hostPath = new ArrayList<>();
        for (String entry : argv[1].split(File.pathSeparator)) hostPath.add(Paths.get(entry).toUri().toURL());
        URLClassLoader host = new URLClassLoader(hostPath.toArray(new URL[0]), platform);
        List<String> failures = new ArrayList<>();
        if (names.isEmpty()) failures.add("no classes in " + skeleton);
        for (String name : names) {
            TreeSet<String> expected = contract(generated.loadClass(name));
            TreeSet<String> actual;
            try {
                actual = contract(host.loadClass(name));
            } catch (ClassNotFoundException e) {
                failures.add("the host has no class " + name);
                continue;
            }
            for (String m : expected) if (!actual.contains(m)) failures.add(name + " lacks " + m);
            for (String m : actual) if (!expected.contains(m)) failures.add(name + " has " + m + ", which the host table lacks");
        }
        failures.forEach(f -> System.err.println("FAILED: " + f));
        System.out.println(names.size() + " classes compared");
        System.exit(failures.isEmpty() ? 0 : 1);
    }

    /** "static native void adstirSuccess()V" for each public method. */
    static TreeSet<String> contract(Class<?> type) {
        TreeSet<String> out = new TreeSet<>();
        for (Method m : type.getDeclaredMethods()) {
            int mods = m.getModifiers();
            if (!Modifier.isPublic(mods)) continue;
            out.add((Modifier.isStatic(mods) ? "static " : "") + (Modifier.isNative(mods) ? "native " : "")
                    + m.getName() + JniHostTest.descriptor(m));
        }
        return out;
    }
}
