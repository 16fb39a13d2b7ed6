// The program's main window as a toolkit-built program would write it, with
// GTK 3: a maximised window with a menu bar (File, Settings, Options, Help)
// above the board's photograph. It is what the program's start-up is
// measured against besides the bare windows: the same photograph on the same
// screen, through a whole toolkit (its theme, its widgets, its own event and
// frame machinery). It waits for the close request and ends with code 0.
//
// Usage: gtk3_window [TITLE] [--assets DIR] [--second WxH]   (default "GTK 3")
//   --assets DIR  the folder of board.jpg and board@2x.jpg (default: the
//                 source tree's assets/).
//   --second WxH  bare_window's second window, for the hover: when the
//                 pointer moves into the left half of the window, a stay-on-top
//                 utility window ("TITLE popup") of that size in screen pixels
//                 opens beside the pointer with one line of text; in the right
//                 half it hides; back in the left half it shows again.
//
// At a window scale of 2 (GDK_SCALE=2, as the bench runs it at 192 dpi) the
// photograph is the sharp one, board@2x.jpg, in a surface of device scale 2:
// it takes the board's size in the layout and shows every one of its pixels.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

#ifndef BENCH_ASSETS_DIR
#define BENCH_ASSETS_DIR "assets"
#endif

namespace {

struct Bench {
  GtkWidget* window = nullptr;
  GtkWidget* second = nullptr;
  int secondW = 0, secondH = 0;  // screen pixels
  int scale = 1;
  std::string secondTitle;
};

GtkWidget* Menu(GtkWidget* bar, const char* label, const char* const* items, GtkWidget* window) {
  GtkWidget* top = gtk_menu_item_new_with_mnemonic(label);
  GtkWidget* menu = gtk_menu_new();
  for (const char* const* item = items; *item; ++item) {
    GtkWidget* entry = gtk_menu_item_new_with_mnemonic(*item);
    if (std::strcmp(*item, "_Quit") == 0) {
      g_signal_connect_swapped(entry, "activate", G_CALLBACK(gtk_window_close), window);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  return top;
}

void OpenSecond(Bench* b, int rootX, int rootY) {
  b->second = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(b->second);
  gtk_window_set_title(w, b->secondTitle.c_str());
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_keep_above(w, TRUE);
  gtk_window_set_transient_for(w, GTK_WINDOW(b->window));
  gtk_window_set_resizable(w, FALSE);
  gtk_window_set_accept_focus(w, FALSE);
  gtk_widget_set_size_request(b->second, b->secondW / b->scale, b->secondH / b->scale);
  gtk_window_move(w, rootX + 16, rootY + 16);
  GtkWidget* label = gtk_label_new("One line of text drawn by cairo and pango");
  // Wrapped, and asking for no more than a few characters' width, so that
  // the window is the size asked for, not the line's.
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 8);
  gtk_container_add(GTK_CONTAINER(b->second), label);
  // Closing it by the window manager only hides it, as the pointer does.
  g_signal_connect(b->second, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  gtk_widget_show_all(b->second);
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* ev, Bench* b) {
  if (b->secondW == 0) return FALSE;
  int wx = 0, wy = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &wx, &wy);
  const bool wanted = ev->x_root - wx < gtk_widget_get_allocated_width(widget) / 2;
  const bool shown = b->second && gtk_widget_get_visible(b->second);
  if (wanted && !b->second) {
    OpenSecond(b, static_cast<int>(ev->x_root), static_cast<int>(ev->y_root));
  } else if (wanted && !shown) {
    gtk_widget_show(b->second);
  } else if (!wanted && shown) {
    gtk_widget_hide(b->second);
  }
  return FALSE;
}

int Usage() {
  std::fprintf(stderr, "usage: gtk3_window [TITLE] [--assets DIR] [--second WIDTHxHEIGHT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* title = "GTK 3";
  std::string assets = BENCH_ASSETS_DIR;
  Bench b;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--second") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &b.secondW, &b.secondH) != 2 || b.secondW < 1 || b.secondH < 1) {
        return Usage();
      }
    } else if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
      assets = argv[++i];
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      title = argv[i];
    }
  }
  b.secondTitle = std::string(title) + " popup";

  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "gtk3_window: cannot open the display\n");
    return 1;
  }
  GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
  b.scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  if (b.scale < 1) b.scale = 1;

  const std::string photo = assets + (b.scale >= 2 ? "/board@2x.jpg" : "/board.jpg");
  GError* error = nullptr;
  GdkPixbuf* pixels = gdk_pixbuf_new_from_file(photo.c_str(), &error);
  if (!pixels) {
    std::fprintf(stderr, "gtk3_window: %s\n", error ? error->message : photo.c_str());
    if (error) g_error_free(error);
    return 1;
  }
  // The decoded photograph becomes the surface the image draws from; the
  // pixbuf's copy goes.
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixels, b.scale >= 2 ? 2 : 1, nullptr);
  g_object_unref(pixels);

  b.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(b.window);
  gtk_window_set_title(window, title);
  gtk_window_set_default_size(window, 873, 653);
  gtk_window_maximize(window);
  g_signal_connect(b.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_add_events(b.window, GDK_POINTER_MOTION_MASK);
  g_signal_connect(b.window, "motion-notify-event", G_CALLBACK(OnMotion), &b);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bar = gtk_menu_bar_new();
  static const char* const kFile[] = {"_Save Sheet...", "_Quit", nullptr};
  static const char* const kSettings[] = {"_Defaults", "_Installed Cards...", nullptr};
  static const char* const kOptions[] = {"_Tour", nullptr};
  static const char* const kHelp[] = {"_Instructions", "_About", nullptr};
  Menu(bar, "_File", kFile, b.window);
  Menu(bar, "_Settings", kSettings, b.window);
  Menu(bar, "_Options", kOptions, b.window);
  Menu(bar, "_Help", kHelp, b.window);
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  GtkWidget* image = gtk_image_new_from_surface(surface);
  cairo_surface_destroy(surface);
  gtk_box_pack_start(GTK_BOX(box), image, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(b.window), box);
  gtk_widget_show_all(b.window);

  gtk_main();
  return 0;
}
